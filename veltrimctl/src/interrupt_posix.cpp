#include <pthread.h>
#include <signal.h>

#include <thread>

#include "interrupt.h"

namespace veltrimctl {

void stopOnInterrupt(std::function<void()> stop) {
    // Blocked here and taken by a thread of ours with sigwait, so the stop runs as ordinary code
    // (a signal handler could not take a lock). Threads started later inherit the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, stop = std::move(stop)] {
        int received = 0;
        if (sigwait(&signals, &received) == 0) stop();
    }).detach();
}

}  // namespace veltrimctl
