#include "vt_popup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "focus_ring.h"
#include "overlay_math.h"
#include "palette.h"
#include "shadow.h"

namespace veltrim::ui {

namespace {

// The panel: painted rounded rectangle; mouse presses on it stop here, so they never reach the
// backdrop that would close the popup.
class PopupPanel : public QWidget {
public:
    explicit PopupPanel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("popupPanel"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette::color(palette::kPanel));
        painter.drawRoundedRect(QRectF(rect()), VTPopup::kRadius, VTPopup::kRadius);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

}  // namespace

VTPopup* VTPopup::show(QWidget* screen, QWidget* content, std::function<void()> onClosed) {
    return new VTPopup(screen, content, std::move(onClosed));
}

bool VTPopup::closeTopmost(QWidget* anyWidgetInWindow) {
    if (!anyWidgetInWindow) return false;
    const QObjectList& children = anyWidgetInWindow->window()->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* popup = dynamic_cast<VTPopup*>(*it);
        if (popup && !popup->isRemoved()) {
            popup->dismiss();
            return true;
        }
    }
    return false;
}

VTPopup::VTPopup(QWidget* screen, QWidget* content, std::function<void()> onClosed)
    : OverlayLayer(screen),
      _content(content),
      _onClosed(std::move(onClosed)),
      _opener(screen),
      // The screen's click targets take the focus only from the keyboard.
      _openedByKeyboard(screen != nullptr && screen->hasFocus()) {
    setObjectName(QStringLiteral("vtPopup"));
    // Flutter-like modal barrier: black at 54 %.
    setBackdrop(QColor(0, 0, 0, 0x8A));
    _panel = new PopupPanel(this);
    _scroll = new QScrollArea(_panel);
    _scroll->setFrameShape(QFrame::NoFrame);
    // Not a Tab stop of its own: Tab goes to the content's controls.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(true);
    // The panel's own fill shows through the scroll area. (No style sheet: it would cascade
    // into the content and override the kit's palettes.)
    _scroll->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
    if (_content) {
        _scroll->setWidget(_content);
        // setWidget turns the content's background filling on; the panel paints it instead.
        _content->setAutoFillBackground(false);
        _content->show();
        // Content that grows or shrinks while open (a program added in the editor) gets the
        // panel re-laid around it.
        _content->installEventFilter(this);
    }
    setOnOutsideTap([this] { dismiss(); });
    setBlocksInput(true);
    layoutPanel();
    _panel->show();
    raise();
}

void VTPopup::dismiss() {
    if (isRemoved()) return;
    QWidget* focus = QApplication::focusWidget();
    const bool focusHere = focus == nullptr || focus == this || isAncestorOf(focus);
    remove();
    if (focusHere && _opener != nullptr && _opener->isVisible() && _opener->isEnabled()) {
        _opener->setFocus(_openedByKeyboard || keyboardUsed() ? FocusRing::kKeyboardHandBack
                                                                : Qt::OtherFocusReason);
    }
    if (auto onClosed = std::move(_onClosed)) onClosed();
}

QRect VTPopup::panelRect() const {
    return _panel->geometry();
}

void VTPopup::windowResized() {
    layoutPanel();
}

void VTPopup::layoutPanel() {
    QSizeF content(0, 0);
    if (_content) {
        // A widget without a layout has no size hint; then its own (fixed) size stands.
        QSize preferred = _content->sizeHint();
        if (!preferred.isValid()) preferred = _content->size();
        content = preferred.expandedTo(_content->minimumSize()).boundedTo(_content->maximumSize());
        // Text that wraps (the editor's note) is taller at the width it gets than its size hint
        // says: the panel takes that height, so nothing below it ("Delete") is cut off.
        if (_content->hasHeightForWidth()) {
            content.setHeight(std::max<qreal>(
                content.height(), _content->heightForWidth(static_cast<int>(content.width()))));
        }
    }
    const QRectF first = popupPanelRect(size(), content, kPadding, QSizeF(kInsetX, kInsetY));
    if (first.height() < content.height() + 2 * kPadding) {
        // Content taller than the room: leave space for the vertical scroll bar.
        content.rwidth() += _scroll->verticalScrollBar()->sizeHint().width();
    }
    const QRect panel =
        popupPanelRect(size(), content, kPadding, QSizeF(kInsetX, kInsetY)).toAlignedRect();
    _panel->setGeometry(panel);
    _scroll->setGeometry(
        QRect(QPoint(0, 0), panel.size()).adjusted(kPadding, kPadding, -kPadding, -kPadding));
}

bool VTPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _content && event->type() == QEvent::LayoutRequest && !isRemoved()) {
        // After the content's own layout has taken the request (the filter sees it first).
        QMetaObject::invokeMethod(this, [this] { layoutPanel(); }, Qt::QueuedConnection);
    }
    return OverlayLayer::eventFilter(watched, event);
}

void VTPopup::keyPressEvent(QKeyEvent* event) {
    // Escape leaves the popup as a tap outside does: nothing is saved.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        dismiss();
        return;
    }
    OverlayLayer::keyPressEvent(event);
}

bool VTPopup::focusNextPrevChild(bool next) {
    // The screen below does not react while the popup is open, so Tab stays inside it.
    QList<QWidget*> chain;
    for (QWidget* widget : _panel->findChildren<QWidget*>()) {
        if (widget->isVisibleTo(this) && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            chain << widget;
        }
    }
    if (chain.isEmpty()) return true;
    // In focus-chain order, which follows creation order within the content.
    QList<QWidget*> ordered;
    for (QWidget* w = _panel->nextInFocusChain(); w != _panel; w = w->nextInFocusChain()) {
        if (chain.contains(w) && !ordered.contains(w)) ordered << w;
    }
    if (ordered.isEmpty()) ordered = chain;
    const qsizetype current = ordered.indexOf(QApplication::focusWidget());
    const qsizetype count = ordered.size();
    const qsizetype target = current < 0 ? (next ? 0 : count - 1)
                                         : (current + (next ? 1 : count - 1)) % count;
    ordered[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void VTPopup::paintEvent(QPaintEvent* event) {
    OverlayLayer::paintEvent(event);
    QPainter painter(this);
    paintElevationShadow(painter, QRectF(_panel->geometry()), kRadius, kElevation);
}

}  // namespace veltrim::ui
