#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace veltrim::ui {

/// Groups the steps of a key that is held down or pressed again and again into one change, as a
/// drag groups its updates: the owner reports each step itself, and onEnd runs once, when the key
/// has been released and no further step followed within kSettleMs. So a burst of presses leads
/// to one final report of its last value.
class KeyBurst : public QObject {
public:
    static constexpr int kSettleMs = 250;

    explicit KeyBurst(std::function<void()> onEnd, QObject* parent = nullptr);

    /// A step key went down (auto-repeats included): the burst goes on.
    void step();
    /// A key went up; auto-repeat releases (a held key on X11) do not end anything.
    void keyReleased(bool autoRepeat);
    /// Ends a pending burst at once (focus left the control, the pointer took over).
    void finish();
    /// A step has been made and its end not yet reported.
    bool isActive() const { return _active; }

private:
    std::function<void()> _onEnd;
    QTimer _settle;
    bool _active = false;
};

}  // namespace veltrim::ui
