/*
 * Shows the undo history's latest step in a toast with an Undo or Redo action, fed from the
 * history's listener. The show function turns each history event into a toast post or dismissal,
 * and reports devices that were not connected through notices. The toast stays while the pointer
 * is over it or its action has focus, and otherwise closes kShowMs after the last post or the end
 * of that hold.
 */
#include "presentation/shared/undo_toast.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "application/undo_history.h"
#include "fonts.h"
#include "palette.h"
#include "presentation/shared/notice.h"

namespace veltrim {

namespace {

constexpr int kPadding = 16;
constexpr int kGap = 16;
constexpr qreal kRadius = 8;
constexpr int kActionPadding = 4;

QString joined(const std::vector<std::string>& names) {
    QStringList list;
    for (const auto& name : names) list << QString::fromStdString(name);
    return list.join(QStringLiteral(", "));
}

}  // namespace

// ---- ToastAction -----------------------------------------------------------------------------

ToastAction::ToastAction(QWidget* parent) : Clickable({}, parent) {
    setObjectName(QStringLiteral("toastAction"));
    setFont(ui::bodyFont());
}

void ToastAction::setText(const QString& text) {
    // The same text again skips the relayout and repaint.
    if (text == _text) return;
    _text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize ToastAction::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(_text) + 2 * kActionPadding, metrics.height() + 2 * kActionPadding};
}

void ToastAction::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    painter.setPen(ui::palette::color(ui::palette::kAccent));
    painter.drawText(rect(), Qt::AlignCenter, _text);
    if (focusRingShown()) {
        painter.setPen(QPen(ui::palette::color(ui::palette::kWhite), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the 1 px ring on whole pixels inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}

// ---- UndoToast -------------------------------------------------------------------------------

UndoToast::UndoToast(QWidget* parent) : QWidget(parent), _action(new ToastAction(this)) {
    setObjectName(QStringLiteral("undoToast"));
    setFont(ui::bodyFont());
    setFocusPolicy(Qt::NoFocus);
    // The filter lets the toast see its action's focus changes, which decide whether it stays.
    _action->installEventFilter(this);
    // The toast stays: the history's answer shows in it at once (after "Undo", "Redo"), and a
    // keyboard user keeps the focus on the action.
    _action->setOnTap([this] {
        if (_onAction) _onAction(_offer);
    });
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &UndoToast::dismiss);
    hide();
}

void UndoToast::post(const QString& text, Offer offer) {
    _text = text;
    _offer = offer;
    // The action's label follows the offer, and the offer is what a tap hands back to _onAction.
    _action->setText(offer == Offer::undo ? QStringLiteral("Undo") : QStringLiteral("Redo"));
    _action->setAccessibleDescription(text);
    setAccessibleName(text);
    setToolTip(text);
    updateGeometry();
    adjustSize();
    show();
    raise();
    update();
    Q_EMIT changed();
    _timer.start(kShowMs);
    // The timer just started is stopped again if the pointer is over the toast or the action has
    // focus.
    holdOrCountDown();
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void UndoToast::dismiss() {
    _timer.stop();
    // A toast already hidden emits no changed signal.
    if (!isVisible()) return;
    hide();
    Q_EMIT changed();
}

void UndoToast::holdOrCountDown() {
    // Read or about to be pressed: it stays; left, it goes kShowMs later.
    const bool held = underMouse() || _action->hasFocus();
    if (held) {
        _timer.stop();
    } else if (!_timer.isActive() && isVisible()) {
        // When a hold ends, the full kShowMs starts over, since the timer was stopped during the
        // hold.
        _timer.start(kShowMs);
    }
}

bool UndoToast::event(QEvent* event) {
    // The base handles the event first; Enter and Leave then rerun the hold check.
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) holdOrCountDown();
    return result;
}

bool UndoToast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _action && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        holdOrCountDown();
    }
    return QWidget::eventFilter(watched, event);
}

QSize UndoToast::sizeHint() const {
    const QFontMetrics metrics(font());
    // For 200 px of text and a 50 px action this is 16 + 200 + 16 + 50 + 16 - 4 = 294; the
    // action's own 4 px inner padding counts toward the outer one.
    const int wanted = kPadding + metrics.horizontalAdvance(_text) + kGap +
                       _action->sizeHint().width() + kPadding - kActionPadding;
    return {std::min(kMaxWidth, wanted), kHeight};
}

QRect UndoToast::textRect() const {
    // In a 294 px toast the action sits at x 232 with its text from 236, so the text rect runs
    // from 16 to 220, 16 px short of the action's text.
    const int right = _action->geometry().left() - kGap + kActionPadding;
    return {kPadding, 0, std::max(0, right - kPadding), height()};
}

QString UndoToast::shownText() const {
    // Only text wider than that rect, as when the width is capped at kMaxWidth, is cut with an
    // ellipsis.
    return QFontMetrics(font()).elidedText(_text, Qt::ElideRight, textRect().width());
}

void UndoToast::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize action = _action->sizeHint();
    _action->setGeometry(width() - kPadding + kActionPadding - action.width(),
                         (height() - action.height()) / 2, action.width(), action.height());
}

void UndoToast::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(shape, QColor::fromRgba(ui::palette::kPanel));
    painter.setPen(QPen(ui::palette::color(ui::palette::kField), 1));
    painter.drawPath(shape);
    painter.setFont(font());
    painter.setPen(ui::palette::color(ui::palette::kWhite));
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

void UndoToast::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- undo_toasts -----------------------------------------------------------------------------

namespace undo_toasts {

namespace {

QPointer<UndoToast>& attached() {
    static QPointer<UndoToast> toast;
    return toast;
}

void show(const UndoHistory::Event& event) {
    using Kind = UndoHistory::Event::Kind;
    const QString text = QString::fromStdString(event.text);
    // A skipped step gives only a notice, and the toast closes. Going back over "Fan curve" with
    // "Mouse" unconnected, the notice reads "Not undone: Fan curve (Mouse is not connected)".
    if (event.kind == Kind::skipped) {
        notices::post((event.forward ? QStringLiteral("Not redone: ") : QStringLiteral("Not undone: ")) +
                      text + QStringLiteral(" (") + joined(event.notConnected) +
                      QStringLiteral(" is not connected)"));
        if (UndoToast* toast = attached()) toast->dismiss();
        return;
    }
    // Devices left alone on a step that went through are reported too, and the toast still
    // updates.
    if (!event.notConnected.empty()) {
        notices::post(joined(event.notConnected) +
                      QStringLiteral(" is not connected and was left as it is"));
    }
    UndoToast* toast = attached();
    // Without an attached toast only the notices above appear.
    if (toast == nullptr) return;
    if (event.kind == Kind::withdrawn) {
        toast->dismiss();
    } else if (event.kind == Kind::undone) {
        // After an undo the toast offers redo; after any kind other than skipped, withdrawn or
        // undone it offers undo.
        toast->post(QStringLiteral("Undone: ") + text, UndoToast::Offer::redo);
    } else {
        toast->post(text, UndoToast::Offer::undo);
    }
}

}  // namespace

void attach(UndoToast* toast) {
    attached() = toast;
    // show is a plain function that reads the attached toast on each call, so attaching another
    // toast only swaps that pointer.
    UndoHistory::instance().setListener(&show);
}

void detach(UndoToast* toast) {
    // Only the attached toast can detach, so a toast destroyed after a newer one was attached
    // leaves the listener in place.
    if (attached() != toast) return;
    attached() = nullptr;
    UndoHistory::instance().setListener({});
}

}  // namespace undo_toasts

}  // namespace veltrim
