/*
 * A single process-wide gate, open at start: after close(), whenOpen holds its actions until
 * open() emits opened once.
 */
#include "image_gate.h"

namespace veltrim {

ImageGate& ImageGate::instance() {
    static ImageGate gate;
    return gate;
}

void ImageGate::open() {
    if (_open) return;
    _open = true;
    Q_EMIT opened();
}

void ImageGate::whenOpen(QObject* context, std::function<void()> action) {
    if (_open) {
        action();
        return;
    }
    connect(this, &ImageGate::opened, context, std::move(action), Qt::SingleShotConnection);
}

}  // namespace veltrim
