// The host executable: prepares the process, opens the frameless main window, loads the
// application module from data/ beside the executable, calls its entry and runs the event loop.

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QSystemTrayIcon>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "drawing_scale.h"
#include "frame_kit.h"
#include "infrastructure/platform/shared_library.h"
#include "main_window.h"
#include "process_environment.h"
#include "single_instance.h"
#include "veltrim_host_api.h"
#include "window_geometry.h"

using veltrim::host::FrameKit;
using veltrim::host::MainWindow;
using veltrim::host::SingleInstance;

extern "C" VELTRIM_API_EXPORT const char* veltrim_host_version_text(void) {
    return VELTRIM_VERSION_TEXT;
}

namespace {

// Before main: the kit draws the frame, and the window is visible from its creation.
const bool kFrameKitConfigured = (FrameKit::instance().configure(FrameKit::CustomFrame), true);

constexpr int kExitFailedToStart = 1;

QScreen* screenAtOrPrimary(QPoint point) {
    QScreen* screen = QGuiApplication::screenAt(point);
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

// The first size is 1280 x 720 at 96 DPI scaled by the monitor at (10, 10), in physical pixels;
// the window then goes, with that physical size, to the centre of the work area of the monitor
// that holds the pointer, whose devicePixelRatio turns it into Qt's logical pixels.
QRect initialGeometry() {
    using namespace veltrim::host;
    const QScreen* origin = screenAtOrPrimary(kInitialOrigin);
    const QScreen* target = screenAtOrPrimary(QCursor::pos());
    const QSize physical = scaledSize(kInitialSizeAt96Dpi, origin->devicePixelRatio());
    // Never larger than the work area (1280 x 720 at 150 % on a 1920 x 1080 screen with a taskbar).
    const QSize logical = physicalToLogical(physical, target->devicePixelRatio())
                              .boundedTo(target->availableGeometry().size());
    return {centredTopLeft(target->availableGeometry(), logical), logical};
}

VeltrimAppMainFn loadModuleEntry() {
    namespace platform = orrisk::platform;
    const char separator = platform::pathSeparator();
    const std::string path = platform::executableDirectory() + separator + "data" + separator +
                             platform::sharedLibraryFileName("app");
    try {
        // Never unloaded: the module's widgets and Qt registrations live until the process ends.
        const platform::SharedLibrary module = platform::SharedLibrary::open(path);
        auto* entry = reinterpret_cast<VeltrimAppMainFn>(module.symbol(VELTRIM_APP_MAIN_SYMBOL));
        if (entry == nullptr) {
            std::fprintf(stderr, "veltrim: the application module '%s' has no entry '%s'\n",
                         path.c_str(), VELTRIM_APP_MAIN_SYMBOL);
        }
        return entry;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "veltrim: cannot load the application module: %s\n", error.what());
        return nullptr;
    }
}

int callModuleEntry(VeltrimAppMainFn entry, const std::vector<std::string>& arguments) {
    std::vector<const char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    try {
        return entry(static_cast<int>(arguments.size()), argv.data());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "veltrim: the application module failed to start: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "veltrim: the application module failed to start\n");
    }
    return kExitFailedToStart;
}

}  // namespace

int main(int argc, char** argv) {
    (void)kFrameKitConfigured;
    veltrim::host::ProcessEnvironment environment;
    // Taken before QApplication, which removes the options it knows (-style, ...) from argv.
    const std::vector<std::string> arguments =
        veltrim::host::ProcessEnvironment::arguments(argc, argv);
    // Started at sign-in: the window stays hidden behind the notification area's icon.
    // (After "--" everything is a plain argument, as the module reads it.)
    const auto plain = std::find(arguments.begin(), arguments.end(), "--");
    const bool background = std::find(arguments.begin(), plain, "--background") != plain;

    // Before anything is drawn: a second start only asks the running window to come forward.
    SingleInstance instance;
    switch (instance.claim(background ? "" : veltrim::kShowMessage)) {
        case SingleInstance::Outcome::first:
            break;
        case SingleInstance::Outcome::handedOver:
            return 0;
        case SingleInstance::Outcome::unreachable:
            std::fprintf(stderr, "veltrim: Veltrim is already running but does not answer\n");
            return kExitFailedToStart;
    }

    QApplication application(argc, argv);
    // The main window's close ends the program, whatever other windows the module has open.
    QApplication::setQuitOnLastWindowClosed(false);
    if (QGuiApplication::primaryScreen() == nullptr) {
        std::fprintf(stderr, "veltrim: no screen to open the window on\n");
        return kExitFailedToStart;
    }

    // Before the window: on a work area too small for the window's minimum, everything is drawn
    // smaller.
    veltrim::host::fitDrawingToScreen(*screenAtOrPrimary(QCursor::pos()),
                                      veltrim::host::kMinimumSizeAt96Dpi);

    FrameKit& kit = FrameKit::instance();
    // Without a notification area, the window is the only way back to the program: it shows.
    if (background && QSystemTrayIcon::isSystemTrayAvailable()) {
        kit.configure(kit.flags() | FrameKit::HiddenAtStart);
    }
    MainWindow window((kit.flags() & FrameKit::CustomFrame) != 0);
    window.setWindowTitle(QStringLiteral("Veltrim"));
    QObject::connect(&window, &MainWindow::closed, &application, &QCoreApplication::quit);
    QObject::connect(&instance, &SingleInstance::messageReceived, &window,
                     [&kit](const QString& message) {
                         if (message == QLatin1String(veltrim::kShowMessage)) {
                             kit.activateWindow();
                         } else {
                             kit.deliverMessage(message.toUtf8().constData());
                         }
                     });
    kit.attach(&window);
    window.open(initialGeometry(), (kit.flags() & FrameKit::HiddenAtStart) == 0);
    if (window.windowHandle() == nullptr) {
        std::fprintf(stderr, "veltrim: cannot create the main window\n");
        return kExitFailedToStart;
    }

    const VeltrimAppMainFn entry = loadModuleEntry();
    if (entry == nullptr) {
        window.close();
        return kExitFailedToStart;
    }
    const int result = callModuleEntry(entry, arguments);
    if (result != 0) {
        window.close();
        return result;
    }
    return QApplication::exec();
}
