/*
 * Gives the application module a C table of entry points for the host's main window, each working
 * on the FrameKit singleton and its current window. Each free function fetches the window anew,
 * and when the window is null it does nothing or returns a neutral value. The three constant
 * records are wired together once, and the exported function returns the same record for the life
 * of the process. Call configure before attach, because attach reads HiddenAtStart to choose
 * whether showing starts out allowed.
 */
#include "frame_kit.h"

#include <QWidget>

#include "process_environment.h"

namespace veltrim::host {

namespace {

MainWindow* window() {
    return FrameKit::instance().window();
}

// A limit <= 0 means "none" in that direction.
int minimumOrNone(std::int32_t value) {
    return value > 0 ? value : 0;
}
int maximumOrNone(std::int32_t value) {
    return value > 0 ? value : QWIDGETSIZE_MAX;
}

bool isLoaded() {
    return window() != nullptr;
}
void* mainWindow() {
    return static_cast<QWidget*>(window());
}
void setAllowShow(std::uint8_t allow) {
    FrameKit::instance().setAllowShow(allow != 0);
}

// Unlike the maximum, the minimum is deferred and takes effect only at the window's next resize,
// so this call never enlarges the window.
void setMinimumSize(std::int32_t width, std::int32_t height) {
    if (auto* w = window()) {
        w->setMinimumSizeFromNextResize(QSize(minimumOrNone(width), minimumOrNone(height)));
    }
}

void setMaximumSize(std::int32_t width, std::int32_t height) {
    if (auto* w = window()) w->setMaximumSize(maximumOrNone(width), maximumOrNone(height));
}

void setMaximizedBorderWidth(std::int32_t width) {
    FrameKit::instance().setMaximizedBorderWidth(width);
}

bool isDpiAware() {
    return ProcessEnvironment::isDpiAware();
}

void startMove() {
    if (auto* w = window()) w->startMove();
}

void minimizeWindow() {
    if (auto* w = window()) w->showMinimized();
}

void toggleMaximize() {
    if (auto* w = window()) w->toggleMaximize();
}

void closeWindow() {
    if (auto* w = window()) w->close();
}

bool isMaximized() {
    auto* w = window();
    return w != nullptr && w->isMaximized();
}

std::int32_t titleBarHeight() {
    return FrameKit::kTitleBarHeight;
}

void setContent(void* widget) {
    if (auto* w = window()) w->setContent(static_cast<QWidget*>(widget));
}

void setSize(std::int32_t width, std::int32_t height) {
    if (auto* w = window()) w->resizePhysical(QSize(width, height));
}

// A null window or a null fn registers nothing; otherwise showing is allowed, which shows a hidden
// window, before fn runs.
void runAfterFirstFrame(void (*fn)(void*), void* context) {
    auto* w = window();
    if (w == nullptr || fn == nullptr) return;
    w->runAfterFirstFrame([fn, context] {
        FrameKit::instance().setAllowShow(true);
        fn(context);
    });
}

// A null fn stores an empty handler, so every later close goes ahead.
void setCloseHandler(bool (*fn)(void*), void* context) {
    if (auto* w = window()) {
        w->setCloseHandler(fn != nullptr
                               ? std::function<bool()>([fn, context] { return fn(context); })
                               : std::function<bool()>());
    }
}

void quit() {
    if (auto* w = window()) w->quit();
}

void activateWindow() {
    FrameKit::instance().activateWindow();
}

void setMessageHandler(void (*fn)(const char*, void*), void* context) {
    FrameKit::instance().setMessageHandler(fn, context);
}

// Aggregate initialisation is positional, so the order here must follow the field order of the API
// structs.
const VeltrimFrameKitEntries kEntries = {
    isLoaded,   mainWindow, setAllowShow, setMinimumSize, setMaximumSize, setMaximizedBorderWidth,
    isDpiAware,
};

const VeltrimWindowOperations kWindowOperations = {
    startMove, minimizeWindow, toggleMaximize, closeWindow, isMaximized, titleBarHeight,
};

const VeltrimFrameKit kRecord = {
    &kEntries, &kWindowOperations, setContent,        setSize, runAfterFirstFrame, setCloseHandler,
    quit,      activateWindow,     setMessageHandler,
};

}  // namespace

FrameKit& FrameKit::instance() {
    static FrameKit kit;
    return kit;
}

// Attaching again resets allowShow from the flags.
void FrameKit::attach(MainWindow* window) {
    _window = window;
    _allowShow = (_flags & HiddenAtStart) == 0;
}

// The choice is kept even with no window attached.
void FrameKit::setAllowShow(bool allow) {
    _allowShow = allow;
    if (_window == nullptr) return;
    if (allow && !_window->isVisible()) {
        _window->show();
    } else if (!allow && _window->isVisible()) {
        _window->hide();
    }
}

void FrameKit::activateWindow() {
    _allowShow = true;
    if (_window != nullptr) _window->activate();
}

const VeltrimFrameKit* FrameKit::record() const {
    return &kRecord;
}

}  // namespace veltrim::host

// Every call returns the address of the same static record.
extern "C" VELTRIM_API_EXPORT const VeltrimFrameKit* veltrim_frame_kit(void) {
    return veltrim::host::FrameKit::instance().record();
}
