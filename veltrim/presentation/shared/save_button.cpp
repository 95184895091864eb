#include "presentation/shared/save_button.h"

#include <QTimer>

#include "palette.h"
#include "presentation/shared/button.h"
#include "presentation/shared/spinner.h"

namespace veltrim {

SaveButton::SaveButton(QString text, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      _onTap(std::move(onTap)),
      _button(new Button(std::move(text), [this] { press(); }, true, this)),
      _spinner(new Spinner(QColor::fromRgba(ui::palette::kAccent), 4.0, this)),
      _busyTimer(new QTimer(this)) {
    _busyTimer->setSingleShot(true);
    _busyTimer->setTimerType(Qt::PreciseTimer);
    _busyTimer->setInterval(kBusyMs);
    connect(_busyTimer, &QTimer::timeout, this, [this] {
        _isLoading = false;
        showState();
    });
    showState();
}

void SaveButton::setText(const QString& text) {
    _button->setText(text);
    showState();
}

void SaveButton::setOnTap(std::function<void()> onTap) {
    _onTap = std::move(onTap);
}

void SaveButton::press() {
    if (_isLoading) return;
    _isLoading = true;
    showState();
    _busyTimer->start();
    // Started, not waited for; a copy, as the action may rebuild the owner.
    if (auto onTap = _onTap) onTap();
}

void SaveButton::showState() {
    // As large as the button, so the place does not jump when the spinner takes over.
    const QSize size = _button->size().expandedTo(_spinner->size());
    setFixedSize(size);
    _button->move((size.width() - _button->width()) / 2, (size.height() - _button->height()) / 2);
    _spinner->move((size.width() - _spinner->width()) / 2,
                   (size.height() - _spinner->height()) / 2);
    _button->setVisible(!_isLoading);
    _spinner->setVisible(_isLoading);
}

}  // namespace veltrim
