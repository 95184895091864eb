// Shows the parts of profiles that follow the program in front, for looking at and for
// screenshots: the main screen at 1400 x 800 with "Gaming" chosen automatically (the chip's mark)
// and "Keep this profile" in the panel, the editor of "Gaming" with its APPLICATIONS, the
// "Add program" list of the programs running now, or the tray's menu. Runs from the runtime
// layout with the stand-in library, in a store and a settings folder of its own.
//
//   veltrim_front_switch_preview [--open editor|programs|tray] --screenshot <out.png>
//
// The programs of "Gaming" are the first two programs with windows (their real paths and
// icons), any program named game.exe, and a folder of games.
#include <QApplication>
#include <QCommandLineParser>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "application/app_state.h"
#include "fonts.h"
#include "front_switch_setup.h"
#include "platform/front_application.h"
#include "presentation/main_screen.h"
#include "presentation/profiles/applications_part.h"
#include "presentation/profiles/profile_chip.h"
#include "presentation/profiles/profile_editor.h"
#include "presentation/tray.h"
#include "qt_scheduler.h"
#include "startup.h"
#include "utils/async/scheduler.h"
#include "vt_popup.h"

namespace {

using namespace veltrim;

std::shared_ptr<orrisk::Profile> named(const std::string& name) {
    for (const auto& profile : *AppState::instance().profiles()) {
        if (profile->name() == name) return profile;
    }
    return nullptr;
}

void wait(orrisk::Task<void> task) {
    while (!task.isReady()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    task.get();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption openOption(QStringLiteral("open"),
                                  QStringLiteral("editor, programs (the Add program list) or tray."),
                                  QStringLiteral("what"));
    QCommandLineOption shotOption(QStringLiteral("screenshot"),
                                  QStringLiteral("Write the picture to a PNG and quit."),
                                  QStringLiteral("png"));
    parser.addOptions({openOption, shotOption});
    parser.process(app);
    const QString open = parser.value(openOption);

    QTemporaryDir folder;
    if (qEnvironmentVariableIsEmpty("CORVANE_HOME")) {
        qputenv("CORVANE_HOME", folder.filePath(QStringLiteral("store")).toUtf8());
    }
    if (qEnvironmentVariableIsEmpty("VELTRIM_CONFIG_DIR")) {
        qputenv("VELTRIM_CONFIG_DIR", folder.filePath(QStringLiteral("config")).toUtf8());
    }
    orrisk::setDefaultScheduler(std::make_shared<QtScheduler>());
    if (const auto error = initializeApplication(true)) {
        std::fprintf(stderr, "%s\n", qPrintable(*error));
        return 1;
    }
    ui::loadFonts(ui::defaultFontsDirectory());
    AppState& state = AppState::instance();
    if (named("Work") == nullptr) {
        auto work = state.createProfile("Work", 1, *state.peripherals());
        auto gaming = state.createProfile("Gaming", 2, *state.peripherals());
        while (!work.isReady() || !gaming.isReady()) QCoreApplication::processEvents();
        wait(state.reload(true));
    }
    const auto gaming = named("Gaming");
    std::vector<ApplicationRule> rules;
    for (const auto& program : platform::runningPrograms()) {
        if (rules.size() == 2) break;
        rules.push_back({ApplicationRule::Kind::path, program.identity.path});
    }
    rules.push_back({ApplicationRule::Kind::name, "game.exe"});
#ifdef _WIN32
    rules.push_back({ApplicationRule::Kind::folder, "C:\\Games\\Racing"});
#else
    rules.push_back({ApplicationRule::Kind::folder, "/home/me/Games/Racing"});
#endif
    ProgramSettingsFile().update(
        [&](ProgramSettings& settings) { settings.applicationRules[gaming->id()] = rules; });

    auto* front = new FrontSwitchSetup(&app);
    applyAndSelectProfile(named("Work"));
    applyAndSelectProfile(gaming, ProfileChoice::automatic);
    state.setSelectedPeripheral(*state.peripherals()->at(0));

    MainScreen screen(std::nullopt);
    screen.setWindowTitle(QStringLiteral("Veltrim"));
    screen.resize(1400, 800);
    screen.show();
    state.notifyListeners();

    Tray::Window window{[] {}, [] {}, [] {}};
    Tray::Options trayOptions;
    trayOptions.available = [] { return false; };
    trayOptions.rechecks = 0;
    Tray tray(window, nullptr, ProgramSettingsFile(), trayOptions);
    tray.setFrontSwitch(front);

    QMenu* menu = nullptr;
    QTimer::singleShot(300, &screen, [&] {
        if (open == QLatin1String("editor") || open == QLatin1String("programs")) {
            auto* editor = new ProfileEditor(gaming);
            ui::VTPopup::show(&screen, editor);
            if (open == QLatin1String("programs")) {
                editor->applicationsPart()->openProgramsMenu();
                menu = editor->applicationsPart()->programsMenu();
            }
        } else if (open == QLatin1String("tray")) {
            tray.menu()->popup(screen.mapToGlobal(QPoint(1100, 60)));
            menu = tray.menu();
        }
    });
    const QString shot = parser.value(shotOption);
    if (!shot.isEmpty()) {
        QTimer::singleShot(1500, &screen, [&] {
            QImage image = screen.grab().toImage();
            if (menu != nullptr && menu->isVisible()) {
                QPainter painter(&image);
                const QPoint at = screen.mapFromGlobal(menu->mapToGlobal(QPoint(0, 0)));
                painter.drawPixmap(at * image.devicePixelRatio(), menu->grab());
            }
            const bool saved = image.save(shot);
            std::printf("preview: %s %s\n", saved ? "wrote" : "could not write", qPrintable(shot));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
