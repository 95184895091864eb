/*
 * Wraps a frameless QLineEdit in a painted rounded box and keeps its text in step with a shared
 * VTTextController. Edits go to the controller through textChanged, and controller changes come
 * back through a listener; each direction skips equal text, so the two never bounce. The editor's
 * focus events switch an application-wide event filter on and off, and while it is on, a press on
 * another widget of the same window clears the focus. Each focus change repaints the box so the
 * outline colour follows.
 */
#include "vt_text_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "fonts.h"
#include "palette.h"
#include "vt_text_controller.h"

namespace veltrim::ui {

// A null controller is replaced by a private one, so _controller is never null in the other
// methods.
VTTextField::VTTextField(QString hint, std::shared_ptr<VTTextController> controller,
                         QWidget* parent)
    : QWidget(parent),
      _controller(controller ? std::move(controller) : std::make_shared<VTTextController>()),
      _edit(new QLineEdit(this)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
    _edit->setFrame(false);
    _edit->setFont(bodyFont());
    _edit->setTextMargins(0, 0, 0, 0);
    _edit->setContentsMargins(0, 0, 0, 0);
    _edit->setPlaceholderText(hint);
    _edit->setEchoMode(_isObscured ? QLineEdit::Password : QLineEdit::Normal);
    // ClickFocus refuses focus by Tab; a click on the editor, or on the padding through
    // mousePressEvent, gives it.
    _edit->setFocusPolicy(Qt::ClickFocus);
    _edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A transparent base lets the box drawn by paintEvent show through the editor.
    QPalette colors = _edit->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, palette::color(palette::kWhite));
    colors.setColor(QPalette::PlaceholderText, palette::color(palette::kMuted));
    colors.setColor(QPalette::Highlight, palette::color(palette::kAccent));
    colors.setColor(QPalette::HighlightedText, palette::color(palette::kWhite));
    _edit->setPalette(colors);
    _edit->setText(_controller->text());
    _edit->installEventFilter(this);

    connect(_edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { _controller->setText(text); });
    // The listener captures this, so the destructor removes it before the field goes while the
    // shared controller may live on.
    _listenerToken = _controller->addListener([this] {
        if (_edit->text() != _controller->text()) _edit->setText(_controller->text());
    });
}

VTTextField::~VTTextField() {
    _controller->removeListener(_listenerToken);
    if (_watchingClicks) qApp->removeEventFilter(this);
}

void VTTextField::setHint(const QString& hint) {
    _edit->setPlaceholderText(hint);
}

bool VTTextField::isFocused() const {
    return _edit->hasFocus();
}

QColor VTTextField::_fadedBorder() {
    return palette::color(palette::kPanel);
}

QColor VTTextField::outlineColor() const {
    return isFocused() && isEnabled() ? palette::color(palette::kAccent) : _fadedBorder();
}

QSize VTTextField::sizeHint() const {
    // One line of the body style (line height 1.0) inside the padding.
    return {256, 2 * kPadding + static_cast<int>(textStyleLineHeight(TextStyle::body))};
}

QSize VTTextField::minimumSizeHint() const {
    return {2 * kPadding + 32, sizeHint().height()};
}

void VTTextField::resizeEvent(QResizeEvent*) {
    // The editor needs the font's full ascent and descent; it is centred on the 14 px line box
    // so that the glyphs sit where a 1.0 line height puts them.
    const QRect content = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QFontMetrics metrics(_edit->font());
    // With a 14 px content box from y 16 to 29 (centre 22) and a font 18 px high, the editor is 18
    // px tall with its top at 22 - 8 = 14, overhanging the content by 2 px above and below.
    const int editHeight = std::max(content.height(), metrics.height());
    _edit->setGeometry(content.left(), content.center().y() - (editHeight - 1) / 2, content.width(),
                       editHeight);
}

void VTTextField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outlineColor(), 1));
    painter.setBrush(palette::color(palette::kField));
    // Insetting by half a pixel puts the 1 px stroke on pixel centres inside the widget, so its
    // edges are not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void VTTextField::mousePressEvent(QMouseEvent* event) {
    // The whole box, padding included, is the place to click into.
    _edit->setFocus(Qt::MouseFocusReason);
    event->accept();
}

bool VTTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // A click anywhere else in the window takes the focus away, as users expect.
            const bool focused = event->type() == QEvent::FocusIn;
            if (focused != _watchingClicks) {
                // _watchingClicks keeps install and remove paired, so a repeated focus event
                // neither installs the filter twice nor removes it when absent.
                focused ? qApp->installEventFilter(this) : qApp->removeEventFilter(this);
                _watchingClicks = focused;
            }
            update();
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && _edit->hasFocus()) {
        auto* target = qobject_cast<QWidget*>(watched);
        // Presses on the field itself, on its children or in another window leave the focus alone.
        if (target && target != this && !isAncestorOf(target) && target->window() == window()) {
            _edit->clearFocus();
        }
    }
    // Returning false lets every event go on to its receiver; the filter only observes.
    return false;
}

}  // namespace veltrim::ui
