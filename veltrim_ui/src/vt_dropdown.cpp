/*
 * Draws a closed dropdown button that shows the selected option, and on a tap or key opens a
 * DropdownMenu inside an OverlayLayer over the window. The menu takes its geometry from
 * dropdownMenuPlacement and keeps its own scroll offset and highlighted row. It talks back to the
 * VTDropdown only through two lambdas: choose(index) for a pick and closeMenu() for Escape. A tap
 * off the items falls through to the layer, whose outside-tap callback also closes the menu. The
 * dropdown holds the layer and the menu through QPointer, so a deleted overlay reads as closed,
 * and closeMenu hands the focus back to the button when the focus was inside the menu.
 */
#include "vt_dropdown.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>

#include <QApplication>

#include "accessibility.h"
#include "callback_guard.h"
#include "dropdown_math.h"
#include "fonts.h"
#include "overlay_layer.h"
#include "palette.h"
#include "shadow.h"

namespace veltrim::ui {

namespace {

// Shared by the button outline and the menu's rounded shape, so the two match.
constexpr double kRadius = 16;
// Sets the shadow's depth and, through shadowReach, the margin that the menu widget grows by on
// every side.
constexpr double kMenuElevation = 8;

QColor itemColor(bool selected) {
    return palette::color(selected ? palette::kAccent : palette::kWhite);
}

// Centres one body-style line vertically in the row and indents it by kIndent; for example, a 48
// px row with a 20 px line puts the text 14 px below the row's top.
void drawItemText(QPainter& painter, const QRectF& row, const QString& option, bool selected) {
    const double lineHeight = textStyleLineHeight(TextStyle::body);
    drawStyledText(
        painter,
        QPointF(row.left() + VTDropdown::kIndent, row.top() + (row.height() - lineHeight) / 2),
        capitalize(option), TextStyle::body, itemColor(selected));
}

// The opened list; its widget is larger than the painted menu so that the shadow fits. When it
// is taller than the window it scrolls (wheel, keyboard), with a slim bar showing where it is.
class DropdownMenu : public QWidget {
public:
    // The widget is placement.rect grown by _margin on every side, so menuRect() lands exactly on
    // placement.rect and the shadow paints into the margin.
    DropdownMenu(QWidget* parent, const DropdownMenuPlacement& placement,
                 const QStringList& options, const QString& selected,
                 std::function<void(int)> onChoose, std::function<void()> onEscape)
        : QWidget(parent),
          _margin(shadowReach(kMenuElevation)),
          _placement(placement),
          _options(options),
          _selected(selected),
          _onChoose(std::move(onChoose)),
          _onEscape(std::move(onEscape)) {
        setObjectName(QStringLiteral("dropdownMenu"));
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(
            placement.rect.adjusted(-_margin, -_margin, _margin, _margin).toAlignedRect());
        _scroll = placement.scroll;
        // indexOf gives -1 when the selected text is not among the options, which leaves the menu
        // with no highlight.
        _highlighted = static_cast<int>(options.indexOf(selected));
    }

    // Undoes the constructor's growth: the painted menu without the shadow margin.
    QRectF menuRect() const {
        return QRectF(rect()).adjusted(_margin, _margin, -_margin, -_margin);
    }

    // Rows start kMenuPadding below the menu's top, one kItemHeight apart, shifted up by _scroll;
    // for example, index 2 at scroll 30 gives top = menu.top + 8 + 96 − 30 = menu.top + 74.
    QRect itemRect(int index) const {
        const QRectF menu = menuRect();
        return QRectF(menu.left(),
                      menu.top() + VTDropdown::kMenuPadding + index * VTDropdown::kItemHeight -
                          _scroll,
                      menu.width(), VTDropdown::kItemHeight)
            .toRect();
    }

    double scroll() const { return _scroll; }
    // Zero when every row fits, which hides the scroll bar and pins scrollTo to 0.
    double maxScroll() const { return _placement.maxScroll(); }
    int highlighted() const { return _highlighted; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF menu = menuRect();
        paintElevationShadow(painter, menu, kRadius, kMenuElevation);
        QPainterPath shape;
        shape.addRoundedRect(menu, kRadius, kRadius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette::color(palette::kField));
        painter.drawPath(shape);
        painter.setClipPath(shape);
        for (int i = 0; i < _options.size(); ++i) {
            const QRect row = itemRect(i);
            // Rows scrolled wholly out of the menu are skipped; the clip path trims the rows that
            // are only partly visible.
            if (!row.intersects(menu.toAlignedRect())) continue;
            if (i == _highlighted) painter.fillRect(row, QColor(255, 255, 255, 20));
            drawItemText(painter, row, _options[i], _options[i] == _selected);
        }
        if (maxScroll() > 0) {
            // Where the visible rows are among all of them.
            const double track = menu.height() - 2 * kRadius;
            // The thumb's length is the visible share of the content, but never under 24 px; a 400
            // px menu over 800 px of content gives a track of 368 and a thumb of 184.
            const double thumb = std::max(24.0, track * menu.height() / _placement.contentHeight);
            // Moves linearly from the track's top to its bottom minus the thumb as scroll goes
            // from 0 to maxScroll; at half scroll in the example above, the thumb's top is
            // menu.top + 16 + 92.
            const double top = menu.top() + kRadius + (track - thumb) * _scroll / maxScroll();
            painter.setBrush(palette::color(palette::kMuted));
            // A 4 px wide bar whose left edge is 8 px in from the menu's right edge.
            painter.drawRoundedRect(QRectF(menu.right() - 8, top, 4, thumb), 2, 2);
        }
    }

    // Hovering off the rows (index -1) keeps the last highlight instead of clearing it.
    void mouseMoveEvent(QMouseEvent* event) override {
        const int hovered = indexAt(event->position().toPoint());
        if (hovered >= 0 && hovered != _highlighted) {
            _highlighted = hovered;
            update();
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        _pressedIndex = indexAt(event->position().toPoint());
        // Presses off the items fall through to the layer, which closes the menu.
        if (_pressedIndex < 0) return event->ignore();
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const int index = indexAt(event->position().toPoint());
        // A choice needs the press and the release on the same row, so dragging from one row to
        // another chooses nothing.
        const bool chosen = index >= 0 && index == _pressedIndex;
        _pressedIndex = -1;
        if (!chosen) return event->ignore();
        event->accept();
        _onChoose(index);
    }

    void wheelEvent(QWheelEvent* event) override {
        event->accept();
        // One wheel notch is 120 units of angleDelta and scrolls one row; a positive delta (wheel
        // away from the user) lowers the scroll, and scrollTo clamps the result.
        const double rows = event->angleDelta().y() / 120.0;
        scrollTo(_scroll - rows * VTDropdown::kItemHeight);
    }

    void keyPressEvent(QKeyEvent* event) override {
        const int last = static_cast<int>(_options.size()) - 1;
        // The rows that fit in the menu, less one so that a row stays in view across pages, and at
        // least 1; a 400 px menu gives 400 / 48 = 8, so a page is 7.
        const int page = std::max(1, static_cast<int>(menuRect().height()) /
                                         VTDropdown::kItemHeight - 1);
        switch (event->key()) {
            case Qt::Key_Up:
                // With no highlight, Up starts from the last row and Down (from -1) starts at row
                // 0; highlight() clamps, so Up on row 0 or a page past the end stops at the edge.
                highlight(_highlighted < 0 ? last : _highlighted - 1);
                break;
            case Qt::Key_Down:
                highlight(_highlighted + 1);
                break;
            case Qt::Key_PageUp:
                highlight(_highlighted - page);
                break;
            case Qt::Key_PageDown:
                highlight(_highlighted + page);
                break;
            case Qt::Key_Home:
                highlight(0);
                break;
            case Qt::Key_End:
                highlight(last);
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                event->accept();
                // Auto-repeat is swallowed so that holding Enter does not choose; nothing is
                // chosen without a highlight.
                if (!event->isAutoRepeat() && _highlighted >= 0) _onChoose(_highlighted);
                return;
            case Qt::Key_Escape:
                event->accept();
                _onEscape();
                return;
            default:
                return QWidget::keyPressEvent(event);
        }
        event->accept();
    }

private:
    // Points in the shadow margin, or on rows scrolled outside the menu, belong to no row.
    int indexAt(QPoint position) const {
        if (!menuRect().contains(position)) return -1;
        for (int i = 0; i < _options.size(); ++i) {
            if (itemRect(i).contains(position)) return i;
        }
        return -1;
    }

    // With an empty list nothing happens; otherwise the row is clamped into range and the scroll
    // is moved, from its current offset, far enough to show that row.
    void highlight(int index) {
        if (_options.isEmpty()) return;
        _highlighted = std::clamp(index, 0, static_cast<int>(_options.size()) - 1);
        _scroll = dropdownScrollToShow(_placement, _scroll, _highlighted, VTDropdown::kItemHeight,
                                       VTDropdown::kMenuPadding);
        update();
    }

    // Keeps the scroll within [0, maxScroll]; for a menu that fits, this is always 0.
    void scrollTo(double scroll) {
        _scroll = std::clamp(scroll, 0.0, maxScroll());
        update();
    }

    double _margin;
    DropdownMenuPlacement _placement;
    QStringList _options;
    QString _selected;
    std::function<void(int)> _onChoose;
    std::function<void()> _onEscape;
    double _scroll = 0;
    int _highlighted = -1;
    int _pressedIndex = -1;
};

}  // namespace

// The owner's property and the shown selection start equal; afterwards only choose() changes the
// shown one.
VTDropdown::VTDropdown(QStringList options, QString selectedOption, QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _selectedOptionProperty(selectedOption),
      _selectedOption(std::move(selectedOption)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Removes the menu without handing the focus back, since the dropdown itself is going away.
VTDropdown::~VTDropdown() {
    closeMenu(false);
}

QString VTDropdown::capitalize(const QString& text) {
    return veltrim::ui::capitalize(text);
}

// An open menu keeps the list it copied when it opened, and the shown selection is not checked
// against the new list.
void VTDropdown::setOptions(QStringList options) {
    _options = std::move(options);
    update();
}

// The height is always one item row; the size policy fixes it, and only the width varies.
QSize VTDropdown::sizeHint() const {
    return {256, kItemHeight};
}
QSize VTDropdown::minimumSizeHint() const {
    return {64, kItemHeight};
}

void VTDropdown::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px border on pixel centres inside the widget, so it is not
    // cut at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette::color(palette::kAccent), 1));
    painter.setBrush(palette::color(palette::kField));
    painter.drawRoundedRect(box, kRadius, kRadius);
    if (_focusRing.shown(this)) {
        // Keyboard focus: a white ring just inside the accent border.
        painter.setPen(QPen(palette::color(palette::kWhite), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(2, 2, -2, -2), kRadius - 2, kRadius - 2);
    }
    // The text box stops 40 px before the right edge to leave room for the arrow; passing true
    // draws it in the accent colour.
    drawItemText(painter, QRectF(rect()).adjusted(0, 0, -40, 0), _selectedOption, true);
    // The drop-down arrow, centred in a 24 px icon box 12 px from the right edge.
    const QPointF centre(width() - 12 - 12, height() / 2.0);
    QPainterPath arrow;
    arrow.moveTo(centre + QPointF(-5, -2.5));
    arrow.lineTo(centre + QPointF(5, -2.5));
    arrow.lineTo(centre + QPointF(0, 2.5));
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 179));
    painter.drawPath(arrow);
}

// A press only arms the button; the menu opens on a release inside the widget, and a release
// outside cancels.
void VTDropdown::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    _focusRing.pointerUsed();
    _pressed = true;
    event->accept();
}

void VTDropdown::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const bool tapped = _pressed && rect().contains(event->position().toPoint());
    _pressed = false;
    if (tapped) openMenu();
}

// Auto-repeats are accepted but do not reopen the menu.
void VTDropdown::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_F4:
            event->accept();
            _focusRing.keyUsed();
            if (event->isAutoRepeat()) return;
            openMenu();
            // Set after openMenu(), which resets the flag to false; this way closeMenu can tell a
            // keyboard opening and hand the focus back with its ring.
            _openedByKeyboard = true;
            return;
        default:
            return QWidget::keyPressEvent(event);
    }
}

void VTDropdown::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    _focusRing.focusIn(event);
    update();
}

void VTDropdown::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    _focusRing.focusOut(event);
    update();
}

void VTDropdown::openMenu() {
    closeMenu();
    // closeMenu() runs first, so a second open replaces any menu already shown, and an empty list
    // just leaves the dropdown closed.
    if (_options.isEmpty()) return;
    auto* layer = new OverlayLayer(this);
    // The button's rectangle in window coordinates, the same space as the window rectangle the
    // placement fits into.
    const QRectF button(mapTo(window(), QPoint(0, 0)), QSizeF(size()));
    const DropdownMenuPlacement placement =
        dropdownMenuPlacement(button, _options.size(), _options.indexOf(_selectedOption),
                              kItemHeight, kMenuPadding, QRectF(window()->rect()));
    // The lambdas capture this, so the menu reports back through choose() and closeMenu() and
    // never touches the dropdown's state directly.
    auto* list = new DropdownMenu(
        layer, placement, _options, _selectedOption, [this](int index) { choose(index); },
        [this] { closeMenu(); });
    list->show();
    layer->setOnOutsideTap([this] { closeMenu(); });
    _menuLayer = layer;
    _menu = list;
    _openedByKeyboard = false;
    // The keyboard goes on in the menu: arrows, Enter, Escape.
    list->setFocus(Qt::OtherFocusReason);
}

// QPointer nulls itself when the layer is deleted; a layer that still exists but has been removed
// also counts as closed.
bool VTDropdown::isMenuOpen() const {
    return _menuLayer && !_menuLayer->isRemoved();
}

QWidget* VTDropdown::menuWidget() const {
    return isMenuOpen() ? _menu.data() : nullptr;
}

// The static_cast holds because _menu is only ever set to a DropdownMenu in openMenu().
QRect VTDropdown::menuItemRect(int index) const {
    auto* menu = static_cast<DropdownMenu*>(menuWidget());
    return menu ? menu->itemRect(index) : QRect();
}

// Out-of-range indexes are ignored. The selection changes and the menu closes (handing the focus
// back) before the accessibility notice and the callback, so the callback runs with a closed menu
// and the new value.
void VTDropdown::choose(int index) {
    if (index < 0 || index >= _options.size()) return;
    _selectedOption = _options[index];
    update();
    closeMenu();
    notifyAccessibleValue(this);
    invokeCallback(_onSelected, _selectedOption);
}

void VTDropdown::closeMenu(bool restoreFocus) {
    if (_menuLayer) {
        // The focus is read before remove(), because removing the layer can move it elsewhere.
        QWidget* focus = QApplication::focusWidget();
        const bool focusInMenu = focus && _menuLayer->isAncestorOf(focus);
        _menuLayer->remove();
        // The focus comes back only when it was inside the menu, so a click elsewhere that already
        // moved the focus keeps it there.
        if (focusInMenu && restoreFocus) {
            setFocus(_openedByKeyboard ? FocusRing::kKeyboardHandBack : Qt::MouseFocusReason);
        }
    }
    // Cleared even when the layer was already gone, so that isMenuOpen() and the accessors report
    // closed.
    _menuLayer = nullptr;
    _menu = nullptr;
}

double VTDropdown::menuScroll() const {
    auto* menu = static_cast<DropdownMenu*>(menuWidget());
    return menu ? menu->scroll() : 0;
}

int VTDropdown::menuHighlighted() const {
    auto* menu = static_cast<DropdownMenu*>(menuWidget());
    return menu ? menu->highlighted() : -1;
}

}  // namespace veltrim::ui
