#pragma once

#include <QString>
#include <functional>
#include <map>

namespace veltrim::ui {

/// The text holder behind a VTTextField: owned by the field's owner (shared with the field),
/// holds the text, lets the owner set it and notifies listeners on every change.
class VTTextController {
public:
    using Listener = std::function<void()>;

    explicit VTTextController(QString text = {}) : _text(std::move(text)) {}

    const QString& text() const { return _text; }
    /// Stores the text and notifies the listeners, when it differs from the current one.
    void setText(const QString& text);

    /// Returns a token for removeListener.
    int addListener(Listener listener);
    void removeListener(int token);

private:
    QString _text;
    std::map<int, Listener> _listeners;
    int _nextToken = 1;
};

}  // namespace veltrim::ui
