/*
 * Makes the refresh control a Clickable that paints the accent refresh icon, and a white ring when
 * the focus ring shows. setRefreshing() shows or hides a child Spinner of the same size over it;
 * while the spinner is visible, paintEvent() draws nothing, so only the spinner appears.
 */
#include "presentation/refresh_control.h"

#include <QPainter>

#include "palette.h"
#include "presentation/shared/icons.h"
#include "presentation/shared/spinner.h"

namespace veltrim {

RefreshControl::RefreshControl(std::function<void()> onTap, QWidget* parent)
    : Clickable(std::move(onTap), parent),
      _spinner(new Spinner(QColor::fromRgba(ui::palette::kAccent), 2.0, this)) {
    setObjectName(QStringLiteral("refreshControl"));
    setFixedSize(kSize, kSize);
    setAccessibleName(QStringLiteral("Refresh"));
    setToolTip(QStringLiteral("Refresh (F5)"));
    _spinner->setObjectName(QStringLiteral("refreshControlSpinner"));
    _spinner->setFixedSize(kSize, kSize);
    _spinner->hide();
}

void RefreshControl::setRefreshing(bool refreshing) {
    _spinner->setVisible(refreshing);
    update();
}

bool RefreshControl::isRefreshing() const {
    // isVisibleTo() reports the spinner's own state relative to the control, so it stays true
    // while the control or a parent is hidden.
    return _spinner->isVisibleTo(this);
}

void RefreshControl::paintEvent(QPaintEvent*) {
    if (_spinner->isVisible()) return;
    QPainter painter(this);
    paintIcon(painter, Icon::refresh, QRectF(rect()), QColor::fromRgba(ui::palette::kAccent));
    if (focusRingShown()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(ui::palette::kWhite), 1));
        // The half-pixel inset puts the 1-pixel line on pixel centres, inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
}

}  // namespace veltrim
