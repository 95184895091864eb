#include "vt_text_controller.h"

#include <vector>

namespace veltrim::ui {

void VTTextController::setText(const QString& text) {
    if (text == _text) return;
    _text = text;
    // A listener may add or remove listeners; notify the ones registered now.
    std::vector<int> tokens;
    for (const auto& [token, listener] : _listeners) tokens.push_back(token);
    for (int token : tokens) {
        auto it = _listeners.find(token);
        if (it != _listeners.end()) it->second();
    }
}

int VTTextController::addListener(Listener listener) {
    const int token = _nextToken++;
    _listeners.emplace(token, std::move(listener));
    return token;
}

void VTTextController::removeListener(int token) {
    _listeners.erase(token);
}

}  // namespace veltrim::ui
