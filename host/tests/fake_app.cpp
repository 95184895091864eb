// A stand-in application module for the host's tests: records what it receives and sees through
// the frame kit into the file named by VELTRIM_FAKE_APP_LOG, one "key=value" line each, then
// closes the window after the first frame (unless VELTRIM_FAKE_APP_STAY_OPEN is set).
// VELTRIM_FAKE_APP_RESULT makes the entry return that number instead of going on.
// Messages passed on by the host are recorded as "message=<text>"; a "reload" then closes the
// window when VELTRIM_FAKE_APP_CLOSE_ON_RELOAD is set. With VELTRIM_FAKE_APP_HIDE_ON_CLOSE the
// close handler takes the first close (recorded as "close_taken") and ends the program with the
// kit's quit.

#include <QLabel>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame_kit_lookup.h"
#include "product_version.h"
#include "veltrim_host_api.h"

namespace {

FILE* logFile = nullptr;
const VeltrimFrameKit* theKit = nullptr;

void record(const std::string& key, const std::string& value) {
    if (logFile == nullptr) return;
    std::fprintf(logFile, "%s=%s\n", key.c_str(), value.c_str());
    std::fflush(logFile);
}

std::string sizeText(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

void afterFirstFrame(void* context) {
    const auto* kit = static_cast<const VeltrimFrameKit*>(context);
    auto* window = static_cast<QWidget*>(kit->entries->mainWindow());
    record("first_frame_visible", window->isVisible() ? "1" : "0");
    kit->setSize(1400, 800);
    kit->entries->setMinimumSize(1400, 800);
    const qreal ratio = window->devicePixelRatioF();
    record("physical_size", sizeText(window->size() * ratio));
    record("minimum_size", sizeText(window->minimumSize()));
    record("maximized", kit->windowOperations->isMaximized() ? "1" : "0");
    // Left open to look at (screenshots); the tests never set this.
    if (std::getenv("VELTRIM_FAKE_APP_STAY_OPEN") == nullptr) kit->windowOperations->close();
}

void onMessage(const char* message, void*) {
    record("message", message);
    if (std::string(message) == "reload" && std::getenv("VELTRIM_FAKE_APP_CLOSE_ON_RELOAD")) {
        theKit->windowOperations->close();
    }
}

bool onClose(void*) {
    record("close_taken", "1");
    // From inside the handler, as a close that quits does: the program ends past the handler.
    theKit->quit();
    return true;
}

}  // namespace

extern "C" VELTRIM_API_EXPORT int veltrim_app_main(int argc, const char* const* argv) {
    if (const char* path = std::getenv("VELTRIM_FAKE_APP_LOG")) logFile = std::fopen(path, "wb");
    record("argc", std::to_string(argc));
    for (int i = 0; i < argc; ++i) record("arg", argv[i]);
    record("version", veltrim::host::readProductVersion().value_or("<none>"));

    const VeltrimFrameKit* kit = veltrim::host::findFrameKit();
    if (kit == nullptr) {
        record("kit", "missing");
        return 3;
    }
    theKit = kit;
    kit->setMessageHandler(onMessage, nullptr);
    if (std::getenv("VELTRIM_FAKE_APP_HIDE_ON_CLOSE")) kit->setCloseHandler(onClose, nullptr);
    record("kit_loaded", kit->entries->isLoaded() ? "1" : "0");
    record("dpi_aware", kit->entries->isDpiAware() ? "1" : "0");
    auto* window = static_cast<QWidget*>(kit->entries->mainWindow());
    record("window_title", window->windowTitle().toStdString());
    record("frameless", window->windowFlags().testFlag(Qt::FramelessWindowHint) ? "1" : "0");
    record("window_visible", window->isVisible() ? "1" : "0");
    record("title_bar_height", std::to_string(kit->windowOperations->titleBarHeight()));

    auto* content = new QLabel(QStringLiteral("fake application"));
    kit->setContent(content);
    record("content_parent_is_window", content->window() == window ? "1" : "0");

    if (const char* result = std::getenv("VELTRIM_FAKE_APP_RESULT")) return std::atoi(result);

    kit->entries->setAllowShow(1);
    kit->runAfterFirstFrame(afterFirstFrame, const_cast<VeltrimFrameKit*>(kit));
    return 0;
}
