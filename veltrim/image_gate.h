#pragma once

#include <QObject>
#include <functional>

namespace veltrim {

// Holds back the decoding of the screens' images (the background, its blur behind the panels,
// the device pictures) until the window's first frame is on screen: the start-up draws the
// layout over the background colour at once, and the images follow in the next frame. Open
// unless the start-up closes it, so screens built elsewhere (tests, tools) load at once.
class ImageGate : public QObject {
    Q_OBJECT

public:
    static ImageGate& instance();

    bool isOpen() const { return _open; }
    // Before the root screen is built.
    void close() { _open = false; }
    // After the first frame; runs what waits for it, once.
    void open();

    // Runs `action` once the gate is open, at once when it already is; nothing when `context` is
    // gone by then.
    void whenOpen(QObject* context, std::function<void()> action);

Q_SIGNALS:
    void opened();

private:
    ImageGate() = default;
    bool _open = true;
};

}  // namespace veltrim
