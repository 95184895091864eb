/*
 * Shows failure messages in a painted panel and routes the program's failures to it. Notice keeps
 * up to kMaxLines messages and sizes itself to the widest one, up to kMaxWidth. It hides kShowMs
 * after the latest post, on a click, or on Escape. The notices functions hold one registered
 * Notice in a guarded pointer, so post always logs to standard error and shows the message only
 * while a registered notice still exists.
 */
#include "presentation/shared/notice.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <iostream>

#include "fonts.h"
#include "palette.h"
#include "utils/errors.h"

namespace veltrim {

namespace {

constexpr int kPadding = 14;
constexpr int kBar = 4;
constexpr qreal kRadius = 8;

}  // namespace

Notice::Notice(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("notice"));
    setFont(ui::bodyFont());
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Notice"));
    _timer.setSingleShot(true);
    // Each post restarts this single-shot timer, so the notice goes kShowMs after the latest
    // message, not the first.
    connect(&_timer, &QTimer::timeout, this, &Notice::dismiss);
    hide();
}

void Notice::post(const QString& text) {
    // With kMaxLines at 3, a fourth message drops the first; the description and tooltip then
    // carry the three kept.
    _lines.append(text);
    while (_lines.size() > kMaxLines) _lines.removeFirst();
    setAccessibleDescription(this->text());
    setToolTip(this->text());
    // Size is recomputed before posted is emitted, so the owner places the notice at its new size.
    updateGeometry();
    adjustSize();
    Q_EMIT posted();
    show();
    raise();
    update();
    _timer.start(kShowMs);
    // A screen reader announces it like a system alert.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void Notice::dismiss() {
    _timer.stop();
    _lines.clear();
    hide();
}

QRect Notice::_textRect(int width) const {
    const QFontMetrics metrics(font());
    const int textWidth = std::max(0, width - 2 * kPadding - kBar);
    // The 10000 px height only leaves room for any number of wrapped lines; the returned rect's
    // height is what counts.
    return metrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, text());
}

QSize Notice::sizeHint() const {
    const QFontMetrics metrics(font());
    int natural = 0;
    for (const QString& line : _lines) natural = std::max(natural, metrics.horizontalAdvance(line));
    // A widest line of 300 px gives 300 + 28 + 4 + 1 = 333; a 600 px line caps the width at 520,
    // and the text then wraps at that width.
    const int width = std::min(kMaxWidth, natural + 2 * kPadding + kBar + 1);
    const QRect text = _textRect(width);
    return {width, text.height() + 2 * kPadding};
}

void Notice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, QColor::fromRgba(ui::palette::kPanel));
    // The accent bar is clipped to the rounded shape so its left corners follow the rounding.
    painter.setClipPath(shape);
    painter.fillRect(QRect(0, 0, kBar, height()), QColor::fromRgba(ui::palette::kAccent));
    painter.setClipping(false);
    painter.setPen(ui::palette::color(ui::palette::kWhite));
    painter.drawText(QRect(kBar + kPadding, kPadding, width() - 2 * kPadding - kBar,
                           height() - 2 * kPadding),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, text());
}

void Notice::mousePressEvent(QMouseEvent* event) {
    // Accepted so the click does not reach whatever lies under the notice.
    event->accept();
    dismiss();
}

void Notice::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace notices {

namespace {

QPointer<Notice>& registered() {
    static QPointer<Notice> notice;
    return notice;
}

}  // namespace

void setNotice(Notice* notice) {
    registered() = notice;
}

void unsetNotice(Notice* notice) {
    // Only the registered notice clears the slot, so an older notice going away leaves a newer one
    // in place.
    if (registered() == notice) registered() = nullptr;
}

void post(const QString& text) {
    std::cerr << "veltrim: " << text.toStdString() << std::endl;
    if (Notice* notice = registered()) notice->post(text);
}

QString describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const orrisk::Exception& e) {
        return QString::fromStdString(e.message());
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("An operation failed for an unknown reason");
    }
}

void report(std::exception_ptr error) {
    post(describe(error));
}

}  // namespace notices

}  // namespace veltrim
