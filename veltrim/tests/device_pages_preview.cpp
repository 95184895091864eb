// Shows one device page as the main window will host it, for looking at and for screenshots,
// until the main window hosts the pages itself: a 1400 x 800 window with the background, the
// menu's 256 px strip left empty, and the page in the device area, rebuilt whenever the state
// notifies. Runs from the runtime layout with the stand-in library, in a store of its own.
//
//   veltrim_device_pages_preview [--kind mouse|keyboard|headset]
//                                [--open dropdown|color] [--screenshot <out.png>]
//                                [--rebuilds <n>]
//
// --rebuilds times n rebuilds of the shown page (setPeripheral, as at every state notification)
// and prints the mean; it measures, it checks nothing.
//
// CORVANE_HOME, CORVANE_DEVICES and CORVANE_LOG are the library's; without CORVANE_HOME the
// store is a temporary folder.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "application/app_state.h"
#include "color_box.h"
#include "fonts.h"
#include "palette.h"
#include "presentation/device_screen.h"
#include "presentation/mouse/dpi_configuration.h"
#include "presentation/mouse/mouse_screen.h"
#include "presentation/mouse/rgb_configuration.h"
#include "presentation/keyboard/keyboard_screen.h"
#include "presentation/keyboard/rgb_configuration.h"
#include "qt_scheduler.h"
#include "screenshot.h"
#include "startup.h"
#include "utils/async/scheduler.h"
#include "vt_color_picker_overlay.h"
#include "vt_continuous_color_picker.h"
#include "vt_dropdown.h"

namespace {

using namespace veltrim;

class PreviewWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), ui::palette::color(ui::palette::kBackground));
        painter.fillRect(QRect(0, 0, 256, height()), ui::palette::color(ui::palette::kPanel));
    }
};

orrisk::PeripheralType kindNamed(const QString& name) {
    if (name == QLatin1String("keyboard")) return orrisk::PeripheralType::keyboard;
    if (name == QLatin1String("headset")) return orrisk::PeripheralType::headset;
    return orrisk::PeripheralType::mouse;
}

ui::VTDropdown* modeDropdown(DeviceScreen* page) {
    if (auto* mouse = dynamic_cast<MouseScreen*>(page)) return mouse->rgbConfiguration()->modeDropdown();
    if (auto* keyboard = dynamic_cast<KeyboardScreen*>(page)) {
        return keyboard->rgbConfiguration()->modeDropdown();
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption kindOption(QStringLiteral("kind"), QStringLiteral("mouse, keyboard or headset."),
                                  QStringLiteral("kind"), QStringLiteral("mouse"));
    QCommandLineOption openOption(QStringLiteral("open"),
                                  QStringLiteral("Open the mode dropdown (dropdown) or the first DPI "
                                                 "stage's colour panel (color)."),
                                  QStringLiteral("what"));
    QCommandLineOption shotOption(QStringLiteral("screenshot"),
                                  QStringLiteral("Write the window to a PNG and quit."),
                                  QStringLiteral("png"));
    QCommandLineOption rebuildsOption(QStringLiteral("rebuilds"),
                                      QStringLiteral("Time this many rebuilds and quit."),
                                      QStringLiteral("n"));
    parser.addOptions({kindOption, openOption, shotOption, rebuildsOption});
    parser.process(app);

    QTemporaryDir store;
    if (qEnvironmentVariableIsEmpty("CORVANE_HOME")) qputenv("CORVANE_HOME", store.path().toUtf8());
    orrisk::setDefaultScheduler(std::make_shared<QtScheduler>());
    if (const auto error = initializeApplication(false)) {
        std::fprintf(stderr, "%s\n", qPrintable(*error));
        return 1;
    }
    if (!ui::loadFonts(ui::defaultFontsDirectory())) {
        std::fprintf(stderr, "preview: fonts missing in %s\n", qPrintable(ui::defaultFontsDirectory()));
    }

    std::shared_ptr<orrisk::Peripheral> peripheral;
    const orrisk::PeripheralType kind = kindNamed(parser.value(kindOption));
    for (const auto& p : *AppState::instance().peripherals()) {
        if (!peripheral && p->type() == kind) peripheral = p;
    }
    if (!peripheral) {
        std::fprintf(stderr, "preview: no %s connected\n", qPrintable(parser.value(kindOption)));
        return 1;
    }

    PreviewWindow window;
    window.setWindowTitle(QStringLiteral("Veltrim device page preview"));
    window.resize(1400, 800);
    auto* area = new QWidget(&window);
    area->setGeometry(256, 0, 1144, 800);
    DeviceScreen* page = createDeviceScreen(peripheral, area);
    page->setGeometry(area->rect());
    AppState::instance().addListener([page, peripheral] {
        QTimer::singleShot(0, page, [page, peripheral] { page->setPeripheral(peripheral); });
    });
    // The device area follows the window's size.
    auto* resizer = new QTimer(&window);
    QObject::connect(resizer, &QTimer::timeout, [&] {
        const QRect wanted(256, 0, std::max(0, window.width() - 256), window.height());
        if (area->geometry() != wanted) {
            area->setGeometry(wanted);
            page->setGeometry(area->rect());
        }
    });
    resizer->start(100);
    window.show();

    if (parser.isSet(rebuildsOption)) {
        const int count = std::max(1, parser.value(rebuildsOption).toInt());
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < count; ++i) page->setPeripheral(peripheral);
        const double micros = clock.nsecsElapsed() / 1000.0 / count;
        std::printf("%s page: %.1f us per rebuild (%d rebuilds)\n",
                    qPrintable(parser.value(kindOption)), micros, count);
        return 0;
    }

    const QString open = parser.value(openOption);
    QTimer::singleShot(50, &window, [&] {
        if (open == QLatin1String("dropdown")) {
            if (ui::VTDropdown* dropdown = modeDropdown(page)) dropdown->openMenu();
        } else if (open == QLatin1String("color")) {
            if (auto* mouse = dynamic_cast<MouseScreen*>(page)) {
                mouse->dpiConfiguration()->colorDot(0)->_showOverlay();
            }
        }
    });
    const QString shot = parser.isSet(shotOption) ? parser.value(shotOption) : ui::screenshotRequest({});
    ui::scheduleScreenshot(&window, shot, 300);
    return app.exec();
}
