#include <windows.h>

#include <utility>

#include "interrupt.h"

namespace veltrimctl {

namespace {

std::function<void()>& stopAction() {
    static std::function<void()> action;
    return action;
}

// Runs on a thread that the system starts for the event.
BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            if (stopAction()) stopAction()();
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void stopOnInterrupt(std::function<void()> stop) {
    stopAction() = std::move(stop);
    SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
}

}  // namespace veltrimctl
