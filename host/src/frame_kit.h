#pragma once

#include <QPointer>
#include <cstdint>

#include "main_window.h"
#include "veltrim_host_api.h"

namespace veltrim::host {

// The native half of the window-frame kit: its configuration, the main window it serves, and the
// record of entry points that the executable exports for the application module.
class FrameKit {
public:
    enum Flag : unsigned {
        CustomFrame = 1,    // the kit draws the frame: the window is frameless
        HiddenAtStart = 2,  // the window stays hidden until the module allows showing it
    };

    static FrameKit& instance();

    // Called during static initialisation, before main.
    void configure(unsigned flags) { _flags = flags; }
    unsigned flags() const { return _flags; }

    // The kit follows the window; it forgets it when the window is destroyed.
    void attach(MainWindow* window);
    MainWindow* window() const { return _window; }

    void setAllowShow(bool allow);
    // Shows, restores, raises and activates the window (allowing it to be shown).
    void activateWindow();
    // The messages of other starts and veltrimctl that the host passes on to the module.
    void setMessageHandler(void (*fn)(const char*, void*), void* context) {
        _messageHandler = fn;
        _messageContext = context;
    }
    void deliverMessage(const char* message) const {
        if (_messageHandler != nullptr) _messageHandler(message, _messageContext);
    }
    bool allowShow() const { return _allowShow; }
    void setMaximizedBorderWidth(int width) { _maximizedBorderWidth = width; }
    int maximizedBorderWidth() const { return _maximizedBorderWidth; }

    // The record exported as veltrim_frame_kit; lives for the whole process.
    const VeltrimFrameKit* record() const;

    // Height of the application's title strip (pixels at 96 DPI).
    static constexpr std::int32_t kTitleBarHeight = 32;

private:
    FrameKit() = default;

    unsigned _flags = 0;
    QPointer<MainWindow> _window;
    bool _allowShow = true;
    int _maximizedBorderWidth = 0;
    void (*_messageHandler)(const char*, void*) = nullptr;
    void* _messageContext = nullptr;
};

}  // namespace veltrim::host
