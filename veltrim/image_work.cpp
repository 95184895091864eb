#include "image_work.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace veltrim::image_work {

QThreadPool* pool() {
    // A child of the application object, so its thread is joined before the application ends.
    static QPointer<QThreadPool> pool;
    if (pool.isNull() && QCoreApplication::instance() != nullptr) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setObjectName(QStringLiteral("imageWork"));
        pool->setMaxThreadCount(1);
    }
    return pool.data();
}

void startOnPool(std::function<void()> job) {
    if (QThreadPool* threads = pool()) {
        threads->start(std::move(job));
    } else {
        job();
    }
}

}  // namespace veltrim::image_work
