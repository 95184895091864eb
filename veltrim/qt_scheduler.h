#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "utils/async/scheduler.h"

namespace veltrim {

// The core's scheduler on the Qt event loop: one timer over a queue ordered by (due time,
// scheduling order), so functions due at the same time run in the order they were scheduled.
class QtScheduler : public QObject, public orrisk::Scheduler {
    Q_OBJECT

public:
    explicit QtScheduler(QObject* parent = nullptr);

    void schedule(std::chrono::milliseconds delay, std::function<void()> fn) override;

    // Functions scheduled and not yet run.
    std::size_t pending() const { return _queue.size(); }

Q_SIGNALS:
    // The queue ran empty after running what fell due.
    void drained();

private:
    using Clock = std::chrono::steady_clock;
    using Key = std::pair<Clock::time_point, std::uint64_t>;

    void runDue();
    void arm();

    QTimer _timer;
    std::uint64_t _sequence = 0;
    std::map<Key, std::function<void()>> _queue;
};

}  // namespace veltrim
