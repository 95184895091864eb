// The application module's entry: called by the host once its main window exists and before its
// event loop runs.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QToolTip>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "application/program_settings.h"
#include "arguments.h"
#include "device_upkeep_setup.h"
#include "front_switch_setup.h"
#include "fonts.h"
#include "frame_kit_lookup.h"
#include "image_gate.h"
#include "measured_runs.h"
#include "palette.h"
#include "platform/autostart.h"
#include "platform/instance_channel.h"
#include "presentation/app.h"
#include "presentation/background_images.h"
#include "presentation/main_screen.h"
#include "presentation/shared/notice.h"
#include "presentation/shared/screen_accessibility.h"
#include "presentation/tray.h"
#include "product_version.h"
#include "qt_scheduler.h"
#include "screenshot.h"
#include "startup.h"
#include "utils/async/scheduler.h"
#include "veltrim_host_api.h"
#include "version_reader.h"

namespace veltrim {

namespace {

constexpr int kRejectedCommandLine = 2;
constexpr int kWindowWidth = 1400;
constexpr int kWindowHeight = 800;
// At the end, the device writes still queued get this long to finish.
constexpr std::chrono::seconds kFinishWritesLimit{3};

// 1400 x 800 layout pixels (the minimum at 96 DPI) at a screen's scale `ratio`, in physical
// pixels.
QSize minimumWindowPixels(qreal ratio) {
    return {static_cast<int>(std::lround(kWindowWidth * ratio)),
            static_cast<int>(std::lround(kWindowHeight * ratio))};
}

// VELTRIM_WINDOW_SIZE=<width>x<height>, physical pixels; none when unset or unreadable.
std::optional<QSize> requestedWindowPixels() {
    const QStringList size = qEnvironmentVariable("VELTRIM_WINDOW_SIZE").split(QLatin1Char('x'));
    if (size.size() != 2) return std::nullopt;
    const QSize pixels(size[0].toInt(), size[1].toInt());
    if (pixels.isEmpty()) return std::nullopt;
    return pixels;
}

// What the after-first-frame action needs; lives for the rest of the run.
struct Session {
    const VeltrimFrameKit* kit = nullptr;
    std::shared_ptr<QtScheduler> scheduler;
    App* app = nullptr;
    // atFirstFrame: "frame"; whenIdle: "1"; the others are measured runs (measured_runs.h):
    // withImages: "look", visit: "visit", hidden: "hidden".
    enum class Quit { never, whenIdle, atFirstFrame, withImages, visit, hidden } quit = Quit::never;
    std::unique_ptr<Autostart> autostart;
    Tray* tray = nullptr;
    bool ending = false;
};

// Ends the program at once (the measured runs time the process).
void quitNow(Session& session) {
    if (session.kit && session.kit->quit) {
        session.kit->quit();
    } else {
        QCoreApplication::exit(0);
    }
}

// The user's end of the program: the window goes at once, the devices get what was asked of
// them before the process ends (bounded, for a device that no longer answers).
void finishAndQuit(Session& session) {
    if (session.ending) return;
    session.ending = true;
    if (session.kit && session.kit->entries && session.kit->entries->setAllowShow) {
        session.kit->entries->setAllowShow(0);
    }
    if (session.scheduler->pending() == 0) {
        quitNow(session);
        return;
    }
    auto once = std::make_shared<bool>(false);
    auto quit = [&session, once] {
        if (std::exchange(*once, true)) return;
        quitNow(session);
    };
    QObject::connect(session.scheduler.get(), &QtScheduler::drained, session.app, quit);
    QTimer::singleShot(kFinishWritesLimit, session.app, quit);
}

bool onWindowClose(void* context) {
    Session& session = *static_cast<Session*>(context);
    if (session.tray != nullptr && session.tray->takeClose()) return true;
    finishAndQuit(session);
    return true;
}

// What veltrimctl and the program's other starts send on (the host shows the window itself).
void onMessage(const char* message, void* /*context*/) {
    // veltrimctl changed a device, a profile or the programs one follows: the window shows what
    // is stored and set now, and sets nothing itself (the selected profile applied again would
    // undo the change) but what the program in front now calls for.
    if (std::string_view(message) == kReloadMessage) reloadForAnotherProgram();
}

// The notification area's icon, the close that hides, and the start at sign-in.
void setUpBackground(Session& session) {
    const VeltrimFrameKit* kit = session.kit;
    if (kit->setCloseHandler) kit->setCloseHandler(&onWindowClose, &session);
    if (kit->setMessageHandler) kit->setMessageHandler(&onMessage, &session);
    session.autostart = makeSystemAutostart(
        {QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdString(), {}, {},
         {}});
    session.autostart->repair();
    Tray::Window window;
    window.show = [kit] {
        if (kit->activateWindow) kit->activateWindow();
    };
    window.hide = [kit] {
        if (kit->entries && kit->entries->setAllowShow) kit->entries->setAllowShow(0);
    };
    window.quit = [&session] { finishAndQuit(session); };
    session.tray = new Tray(std::move(window), session.autostart.get(), ProgramSettingsFile(),
                            session.app);
}

void registerPlatformServices() {
    try {
        VersionReader::registerReader(&host::readProductVersion);
    } catch (const std::exception& e) {
        std::cerr << "veltrim: warning: the version reader could not be registered: " << e.what()
                  << std::endl;
    }
}

// Platform services are registered when the module is loaded, before the host calls the entry.
[[maybe_unused]] const bool kPlatformServicesRegistered = (registerPlatformServices(), true);

const char* viewName(MainScreen::View view) {
    switch (view) {
        case MainScreen::View::error:
            return "error";
        case MainScreen::View::empty:
            return "empty";
        case MainScreen::View::devices:
            return "devices";
    }
    return "unknown";
}

// For smoke tests and start-up benchmarks: ends the program once nothing is left to write, or at
// once (the first frame alone, without the deferred device writes).
void quitAfterFirstFrame(Session& session) {
    auto quit = [&session] {
        // Settled means drawn with the images too, which come with the frame after the first:
        // one more frame now, in case the writes were done before it was drawn.
        if (session.quit == Session::Quit::whenIdle) session.app->window()->repaint();
        MainScreen* screen = session.app->mainScreen();
        std::printf("veltrim: screen=%s\n", viewName(screen->view()));
        std::printf("veltrim: profiles-menu=%s\n", screen->profilesMenu() ? "shown" : "hidden");
        std::printf("veltrim: version=%s\n",
                    qUtf8Printable(VersionReader::versionText().value_or(QString())));
        std::fflush(stdout);
        quitNow(session);
    };
    if (session.quit == Session::Quit::atFirstFrame) {
        quit();
        return;
    }
    MainScreen* screen = session.app->mainScreen();
    if (session.quit == Session::Quit::withImages) {
        // The complete first look: the frame that the open image gate brings.
        measured_runs::afterNextFrame(screen, quit);
        return;
    }
    auto settled = [&session, screen, quit] {
        if (session.quit == Session::Quit::visit) {
            measured_runs::visitDevices(screen, quit);
        } else if (session.quit == Session::Quit::hidden) {
            const VeltrimFrameKitEntries* entries = session.kit->entries;
            const int seconds = qEnvironmentVariableIntValue("VELTRIM_HIDDEN_SECONDS");
            measured_runs::hideAndShow(
                screen, qEnvironmentVariableIsSet("VELTRIM_HIDDEN_SECONDS") ? seconds : 60,
                [entries](bool shown) {
                    if (entries && entries->setAllowShow) entries->setAllowShow(shown ? 1 : 0);
                },
                quit);
        } else {
            quit();
        }
    };
    if (session.scheduler->pending() == 0) {
        settled();
        return;
    }
    QObject::connect(session.scheduler.get(), &QtScheduler::drained, session.app, settled,
                     Qt::SingleShotConnection);
}

void afterFirstFrame(void* context) {
    Session& session = *static_cast<Session*>(context);
    // The start-up benchmark's end point: the first frame is on screen; nothing after it counts.
    if (session.quit == Session::Quit::atFirstFrame) {
        quitAfterFirstFrame(session);
        return;
    }
    const VeltrimFrameKitEntries* entries = session.kit->entries;
    if (entries && entries->setAllowShow) entries->setAllowShow(1);
    // 1400 x 800 layout pixels (the minimum at 96 DPI, scaled by the screen's factor), in the
    // physical pixels that the kit's setSize takes; the kit keeps it within the work area.
    const QSize minimum = minimumWindowPixels(session.app->window()->devicePixelRatioF());
    if (session.kit->setSize) session.kit->setSize(minimum.width(), minimum.height());
    if (entries && entries->setMinimumSize) entries->setMinimumSize(kWindowWidth, kWindowHeight);
    // Benchmarks and screenshots at a display scale: the window then resized, as a user's first
    // resize would, to VELTRIM_WINDOW_SIZE physical pixels (2800x1600 for the minimum at 200 %).
    if (const std::optional<QSize> size = requestedWindowPixels(); size && session.kit->setSize) {
        session.kit->setSize(size->width(), size->height());
    }
    // The images come with the next frame, at the window's new size.
    ImageGate::instance().open();
    // Profiles that follow the program in front: a second after the first frame, out of the way
    // of the frame with the images (a timer, not a frame: a start behind the icon draws none).
    if (session.tray != nullptr) {
        QTimer::singleShot(std::chrono::seconds(1), session.app, [&session] {
            auto* front = new FrontSwitchSetup(session.app);
            session.tray->setFrontSwitch(front);
            // The profiles panel shows its lock from now on.
            AppState::instance().notifyListeners();
        });
    }
    if (session.quit != Session::Quit::never) quitAfterFirstFrame(session);

    // scripts/screenshot: the sized window is grabbed once it has repainted, then the program ends.
    const QString screenshot = qEnvironmentVariable("VELTRIM_SCREENSHOT");
    if (!screenshot.isEmpty()) {
        auto* window = entries && entries->mainWindow
                           ? static_cast<QWidget*>(entries->mainWindow())
                           : static_cast<QWidget*>(session.app->window());
        ui::scheduleScreenshot(window, screenshot);
    }
}

int run(const QStringList& argumentList) {
    Arguments arguments;
    try {
        arguments = Arguments::fromList(argumentList);
    } catch (const CommandLineError& e) {
        std::cerr << "veltrim: " << e.what() << '\n'
                  << Arguments::usage().toStdString() << std::endl;
        return kRejectedCommandLine;
    }

    static Session session;
    session.kit = host::findFrameKit();
    const QString quit = qEnvironmentVariable("VELTRIM_QUIT_AFTER_FIRST_FRAME");
    if (quit == QLatin1String("1")) session.quit = Session::Quit::whenIdle;
    if (quit == QLatin1String("frame")) session.quit = Session::Quit::atFirstFrame;
    if (quit == QLatin1String("look")) session.quit = Session::Quit::withImages;
    if (quit == QLatin1String("visit")) session.quit = Session::Quit::visit;
    if (quit == QLatin1String("hidden")) session.quit = Session::Quit::hidden;
    // The manager's timers run on the event loop; it must be in place before the manager exists.
    session.scheduler = std::make_shared<QtScheduler>();
    orrisk::setDefaultScheduler(session.scheduler);
    // A failed operation that nobody waits for (a device write, a profile save) is logged and
    // shown to the user; the program runs on.
    orrisk::setTaskErrorReporter(&notices::report);
    // Screen readers (through AT-SPI on Linux, UI Automation on Windows) see the painted controls
    // with their roles, names, values and states.
    installScreenAccessibility();

    installStackTraceCapture();
    std::optional<QString> errorText = initializeApplication(arguments.profiles);
    // The first background at the window's size once started (after the first frame) is
    // decoded and blurred on the image thread while the fonts are loaded and the screens are
    // built. Not for a start behind the icon, whose first frame may come hours later, nor for a
    // start that failed: its error screen takes no image, and under wine a program that ended
    // with that work never taken could hang in its exit.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr && !arguments.background && !errorText) {
        const qreal ratio = screen->devicePixelRatio();
        BackgroundImages::prepareAhead(
            0, requestedWindowPixels().value_or(minimumWindowPixels(ratio)), ratio);
    }

    if (!ui::loadFonts(ui::defaultFontsDirectory())) {
        std::cerr << "veltrim: warning: some fonts could not be loaded from "
                  << ui::defaultFontsDirectory().toStdString() << std::endl;
    }
    // Tooltips in the window's look (the panels' grey, white text in the body face), not the
    // platform's pale yellow.
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor::fromRgb(ui::palette::kPanel));
    tips.setColor(QPalette::ToolTipText, QColor::fromRgb(ui::palette::kWhite));
    QToolTip::setPalette(tips);
    QToolTip::setFont(ui::bodyFont());

    // The first frame shows the screens without their images; decoding them (and blurring the
    // background behind the panels) would delay it several times over. They follow right after.
    ImageGate::instance().close();
    const bool started = !errorText.has_value();
    session.app = new App(std::move(errorText));
    // The program's own choices; a damaged file was moved aside, and the user is told.
    const auto programSettings = ProgramSettingsFile().load();
    if (programSettings.notice) notices::post(QString::fromStdString(*programSettings.notice));
    // Devices that come and go, and a resume, while the program runs (hidden too).
    if (started) {
        auto options = DeviceUpkeepSetup::defaultOptions();
        options.pollInterval =
            DeviceMonitor::pollInterval(programSettings.settings.devicePollInterval);
        new DeviceUpkeepSetup(session.app, nullptr, options);
    }
    if (session.kit == nullptr || session.kit->setContent == nullptr) {
        std::cerr << "veltrim: the host offers no window-frame kit" << std::endl;
        delete session.app;
        return 1;
    }
    session.kit->setContent(session.app);
    if (started) setUpBackground(session);
    session.kit->runAfterFirstFrame(&afterFirstFrame, &session);
    return 0;
}

}  // namespace

}  // namespace veltrim

extern "C" VELTRIM_API_EXPORT int veltrim_app_main(int argc, const char* const* argv) {
    try {
        QStringList arguments;
        for (int i = 0; i < argc; ++i) arguments << QString::fromUtf8(argv[i]);
        return veltrim::run(arguments);
    } catch (const std::exception& e) {
        std::cerr << "veltrim: start-up failed: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "veltrim: start-up failed" << std::endl;
    }
    return 1;
}
