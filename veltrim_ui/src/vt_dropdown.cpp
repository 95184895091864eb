#include "vt_dropdown.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "dropdown_math.h"
#include "fonts.h"
#include "overlay_layer.h"
#include "palette.h"
#include "shadow.h"

namespace veltrim::ui {

namespace {

constexpr double kRadius = 16;
constexpr double kMenuElevation = 8;

QColor itemColor(bool selected) {
    return palette::color(selected ? palette::kAccent : palette::kWhite);
}

void drawItemText(QPainter& painter, const QRectF& row, const QString& option, bool selected) {
    const double lineHeight = textStyleLineHeight(TextStyle::body);
    drawStyledText(
        painter,
        QPointF(row.left() + VTDropdown::kIndent, row.top() + (row.height() - lineHeight) / 2),
        capitalize(option), TextStyle::body, itemColor(selected));
}

// The opened list; its widget is larger than the painted menu so that the shadow fits.
class DropdownMenu : public QWidget {
public:
    DropdownMenu(QWidget* parent, const QRectF& menu, const QStringList& options,
                 const QString& selected, std::function<void(int)> onChoose)
        : QWidget(parent),
          _margin(shadowReach(kMenuElevation)),
          _options(options),
          _selected(selected),
          _onChoose(std::move(onChoose)) {
        setObjectName(QStringLiteral("dropdownMenu"));
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
        setGeometry(menu.adjusted(-_margin, -_margin, _margin, _margin).toAlignedRect());
    }

    QRectF menuRect() const {
        return QRectF(rect()).adjusted(_margin, _margin, -_margin, -_margin);
    }

    QRect itemRect(int index) const {
        const QRectF menu = menuRect();
        return QRectF(menu.left(),
                      menu.top() + VTDropdown::kMenuPadding + index * VTDropdown::kItemHeight,
                      menu.width(), VTDropdown::kItemHeight)
            .toRect();
    }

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
            if (i == _hovered) painter.fillRect(row, QColor(255, 255, 255, 20));
            drawItemText(painter, row, _options[i], _options[i] == _selected);
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const int hovered = indexAt(event->position().toPoint());
        if (hovered != _hovered) {
            _hovered = hovered;
            update();
        }
    }

    void leaveEvent(QEvent*) override {
        _hovered = -1;
        update();
    }

    void mousePressEvent(QMouseEvent* event) override {
        _pressedIndex = indexAt(event->position().toPoint());
        // Presses off the items fall through to the layer, which closes the menu.
        if (_pressedIndex < 0) return event->ignore();
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        const int index = indexAt(event->position().toPoint());
        const bool chosen = index >= 0 && index == _pressedIndex;
        _pressedIndex = -1;
        if (!chosen) return event->ignore();
        event->accept();
        _onChoose(index);
    }

private:
    int indexAt(QPoint position) const {
        for (int i = 0; i < _options.size(); ++i) {
            if (itemRect(i).contains(position)) return i;
        }
        return -1;
    }

    double _margin;
    QStringList _options;
    QString _selected;
    std::function<void(int)> _onChoose;
    int _hovered = -1;
    int _pressedIndex = -1;
};

}  // namespace

VTDropdown::VTDropdown(QStringList options, QString selectedOption, QWidget* parent)
    : QWidget(parent),
      _options(std::move(options)),
      _selectedOptionProperty(selectedOption),
      _selectedOption(std::move(selectedOption)) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

VTDropdown::~VTDropdown() {
    closeMenu();
}

QString VTDropdown::capitalize(const QString& text) {
    return veltrim::ui::capitalize(text);
}

void VTDropdown::setOptions(QStringList options) {
    _options = std::move(options);
    update();
}

QSize VTDropdown::sizeHint() const {
    return {256, kItemHeight};
}
QSize VTDropdown::minimumSizeHint() const {
    return {64, kItemHeight};
}

void VTDropdown::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette::color(palette::kAccent), 1));
    painter.setBrush(palette::color(palette::kField));
    painter.drawRoundedRect(box, kRadius, kRadius);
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

void VTDropdown::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    _pressed = true;
    event->accept();
}

void VTDropdown::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const bool tapped = _pressed && rect().contains(event->position().toPoint());
    _pressed = false;
    if (tapped) openMenu();
}

void VTDropdown::openMenu() {
    closeMenu();
    if (_options.isEmpty()) return;
    auto* layer = new OverlayLayer(this);
    const QRectF button(mapTo(window(), QPoint(0, 0)), QSizeF(size()));
    const QRectF menu = dropdownMenuRect(button, _options.size(), _options.indexOf(_selectedOption),
                                         kItemHeight, kMenuPadding, QRectF(window()->rect()));
    auto* list = new DropdownMenu(layer, menu, _options, _selectedOption,
                                  [this](int index) { choose(index); });
    list->show();
    layer->setOnOutsideTap([this] { closeMenu(); });
    _menuLayer = layer;
    _menu = list;
}

bool VTDropdown::isMenuOpen() const {
    return _menuLayer && !_menuLayer->isRemoved();
}

QWidget* VTDropdown::menuWidget() const {
    return isMenuOpen() ? _menu.data() : nullptr;
}

QRect VTDropdown::menuItemRect(int index) const {
    auto* menu = static_cast<DropdownMenu*>(menuWidget());
    return menu ? menu->itemRect(index) : QRect();
}

void VTDropdown::choose(int index) {
    if (index < 0 || index >= _options.size()) return;
    _selectedOption = _options[index];
    update();
    closeMenu();
    if (_onSelected) _onSelected(_selectedOption);
}

void VTDropdown::closeMenu() {
    if (_menuLayer) _menuLayer->remove();
    _menuLayer = nullptr;
    _menu = nullptr;
}

}  // namespace veltrim::ui
