#pragma once

#include <QString>
#include <QWidget>
#include <optional>

namespace veltrim {

class MainScreen;

// The root of the user interface: holds the start-up error text (none when start-up succeeded)
// and the main screen, which fills it.
class App : public QWidget {
    Q_OBJECT

public:
    explicit App(std::optional<QString> errorText, QWidget* parent = nullptr);

    const std::optional<QString>& errorText() const { return _errorText; }
    MainScreen* mainScreen() const { return _mainScreen; }

private:
    std::optional<QString> _errorText;
    MainScreen* _mainScreen;
};

}  // namespace veltrim
