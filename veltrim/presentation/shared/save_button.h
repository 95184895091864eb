#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QTimer;

namespace veltrim {

class Button;
class Spinner;

// A Button that, once pressed, shows an accent spinner for 400 ms in its place: the action is
// started and not waited for, and the button cannot be pressed again meanwhile.
class SaveButton : public QWidget {
    Q_OBJECT

public:
    SaveButton(QString text, std::function<void()> onTap, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setOnTap(std::function<void()> onTap);

    bool isLoading() const { return _isLoading; }
    Button* button() const { return _button; }
    Spinner* spinner() const { return _spinner; }

    static constexpr int kBusyMs = 400;

private:
    void press();
    void showState();

    std::function<void()> _onTap;
    bool _isLoading = false;
    Button* _button;
    Spinner* _spinner;
    QTimer* _busyTimer;
};

}  // namespace veltrim
