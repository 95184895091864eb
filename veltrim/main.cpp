// The application module's entry: called by the host once its main window exists and before its
// event loop runs.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>

#include "arguments.h"
#include "fonts.h"
#include "frame_kit_lookup.h"
#include "image_gate.h"
#include "presentation/app.h"
#include "presentation/main_screen.h"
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

// What the after-first-frame action needs; lives for the rest of the run.
struct Session {
    const VeltrimFrameKit* kit = nullptr;
    std::shared_ptr<QtScheduler> scheduler;
    App* app = nullptr;
    enum class Quit { never, whenIdle, atFirstFrame } quit = Quit::never;
};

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
        if (session.kit && session.kit->windowOperations && session.kit->windowOperations->close) {
            session.kit->windowOperations->close();
        } else {
            QCoreApplication::exit(0);
        }
    };
    if (session.quit == Session::Quit::atFirstFrame || session.scheduler->pending() == 0) {
        quit();
        return;
    }
    QObject::connect(session.scheduler.get(), &QtScheduler::drained, session.app, quit,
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
    if (session.kit->setSize) session.kit->setSize(kWindowWidth, kWindowHeight);
    if (entries && entries->setMinimumSize) entries->setMinimumSize(kWindowWidth, kWindowHeight);
    // The images come with the next frame, at the window's new size.
    ImageGate::instance().open();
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
    // The manager's timers run on the event loop; it must be in place before the manager exists.
    session.scheduler = std::make_shared<QtScheduler>();
    orrisk::setDefaultScheduler(session.scheduler);

    installStackTraceCapture();
    std::optional<QString> errorText = initializeApplication(arguments.profiles);

    if (!ui::loadFonts(ui::defaultFontsDirectory())) {
        std::cerr << "veltrim: warning: some fonts could not be loaded from "
                  << ui::defaultFontsDirectory().toStdString() << std::endl;
    }

    // The first frame shows the screens without their images; decoding them (and blurring the
    // background behind the panels) would delay it several times over. They follow right after.
    ImageGate::instance().close();
    session.app = new App(std::move(errorText));
    if (session.kit == nullptr || session.kit->setContent == nullptr) {
        std::cerr << "veltrim: the host offers no window-frame kit" << std::endl;
        delete session.app;
        return 1;
    }
    session.kit->setContent(session.app);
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
