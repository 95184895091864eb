/*
 * A Clickable toggle that mirrors FrontSwitchSetup's kept flag. A click asks the setup to flip the
 * flag, but the shown state changes only when keptChanged arrives. It presents itself to
 * accessibility as a check box checked by _on, and on each change it repaints and sends an
 * accessibility notification.
 */
#include "presentation/profiles/keep_profile_toggle.h"

#include <QPainter>

#include "accessibility.h"
#include "fonts.h"
#include "front_switch_setup.h"
#include "palette.h"
#include "presentation/shared/icons.h"

namespace veltrim {

namespace {
constexpr int kIcon = 16;
constexpr int kGap = 6;
constexpr int kPadding = 4;
const char* const kText = "Keep this profile";
}  // namespace

KeepProfileToggle::KeepProfileToggle(FrontSwitchSetup* setup, QWidget* parent)
    : Clickable([this] { _setup->setKept(!_on); }, parent), _setup(setup) {
    setObjectName(QStringLiteral("keepProfileToggle"));
    setAccessibleName(QString::fromLatin1(kText));
    setToolTip(QStringLiteral("Switch no profile by the program in front until released"));
    setFixedSize(sizeHint());
    // The starting state is read from the setup's switcher, not left at the default false.
    _on = _setup->switcher().kept();
    connect(_setup, &FrontSwitchSetup::keptChanged, this, [this](bool on) { showState(on); });
}

QSize KeepProfileToggle::sizeHint() const {
    const QFontMetrics metrics(ui::bodyFont());
    return {2 * kPadding + kIcon + kGap + metrics.horizontalAdvance(QString::fromLatin1(kText)),
            std::max(kIcon, metrics.height()) + 2 * kPadding};
}

void KeepProfileToggle::addAccessibleState(QAccessible::State& state) const {
    state.checkable = true;
    state.checked = _on;
}

void KeepProfileToggle::showState(bool on) {
    // A repeated value is ignored, so an unchanged state causes no repaint and no accessibility
    // event.
    if (on == _on) return;
    _on = on;
    update();
    ui::notifyAccessibleState(this);
}

void KeepProfileToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = ui::palette::color(_on ? ui::palette::kAccent : ui::palette::kMuted);
    const QRectF icon(kPadding, (height() - kIcon) / 2.0, kIcon, kIcon);
    paintIcon(painter, Icon::lock, icon, color);
    painter.setFont(ui::bodyFont());
    // When on, the lock is in the accent colour and the words are white. When off, both are muted.
    painter.setPen(_on ? ui::palette::color(ui::palette::kWhite) : color);
    painter.drawText(QRectF(kPadding + kIcon + kGap, 0, width(), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(kText));
    if (focusRingShown()) {
        painter.setPen(QPen(ui::palette::color(ui::palette::kWhite), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

}  // namespace veltrim
