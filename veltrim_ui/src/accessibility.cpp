/*
 * Gives the kit's custom-painted controls accessible interfaces through a factory installed once
 * with QAccessible::installFactory. kitFactory picks a wrapper by dynamic_cast in a fixed order:
 * sliders gain a numeric value interface, while checkboxes, dropdowns and colour dots gain actions
 * and states. Dropdowns and the continuous picker also expose painted items as children through
 * AccessibleItems, which creates each ItemAccessible lazily, registers it, and drives it through
 * the Source callbacks. The notify functions raise value and state change events for assistive
 * tools, and colorName turns a colour into the text that all the wrappers report.
 */
#include "accessibility.h"

#include <QAccessibleWidget>
#include <algorithm>
#include <array>
#include <cmath>

#include "color_box.h"
#include "color_math.h"
#include "overlay_layer.h"
#include "slider_math.h"
#include "vt_checkbox.h"
#include "vt_color_picker_overlay.h"
#include "vt_continuous_color_picker.h"
#include "vt_discrete_color_picker.h"
#include "vt_dropdown.h"
#include "vt_popup.h"
#include "vt_slider.h"

namespace veltrim::ui {

namespace {

// The gradient's colours and the other colours a device commonly offers, by name.
struct NamedColor {
    QRgb color;
    const char* name;
};
// Matched exactly against a colour whose alpha colorName has already forced to opaque; the first
// equal entry wins, and any colour not listed falls back to hex text.
constexpr std::array<NamedColor, 17> kNamedColors{{
    {0xFF000000, "Black"},
    {0xFF800000, "Maroon"},
    {0xFFFF0000, "Red"},
    {0xFFFF8000, "Orange"},
    {0xFFFFFF00, "Yellow"},
    {0xFF80FF00, "Lime"},
    {0xFF00FF00, "Green"},
    {0xFF00FF80, "Spring green"},
    {0xFF00FFFF, "Cyan"},
    {0xFF0080FF, "Azure"},
    {0xFF0000FF, "Blue"},
    {0xFF8000FF, "Violet"},
    {0xFFFF00FF, "Magenta"},
    {0xFFFF80FF, "Pink"},
    {0xFFFFFFFF, "White"},
    {0xFF808080, "Grey"},
    {0xFF800080, "Purple"},
}};

// A child of a painted control that is no widget of its own.
class ItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Holds a parent interface it does not own and a pointer to the Source inside the
    // AccessibleItems that creates it; that list also deletes the item in its destructor, so the
    // source outlives every item.
    ItemAccessible(QAccessibleInterface* parent, const AccessibleItems::Source* source, int index)
        : _parent(parent), _source(source), _index(index) {}

    // The index is checked against the current count on every call, so once a list shrinks from 4
    // entries to 3, item 3 reports invalid and its name, rect, selection and press all do nothing.
    bool isValid() const override { return _parent->isValid() && _index < _source->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return _parent->window(); }
    QVector<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return _parent; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? _source->name(_index) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        return _source->rect && isValid() ? _source->rect(_index) : QRect();
    }
    QAccessible::Role role() const override { return _source->role; }
    // Always selectable; selected only when the source supplies a selected callback and it returns
    // true for this index.
    QAccessible::State state() const override {
        QAccessible::State state;
        state.selectable = true;
        // Listed whether or not they are on screen (a closed dropdown's options), as a combo box's.
        state.selected = isValid() && _source->selected && _source->selected(_index);
        return state;
    }
    // Only the action interface is offered, for the single press action.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid() && _source->press) _source->press(_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QAccessibleInterface* _parent;
    const AccessibleItems::Source* _source;
    int _index;
};

// The slider's value text comes from sliderNumberText, while its numeric value, minimum, maximum
// and step come straight from the slider.
class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(VTSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    VTSlider* slider() const { return static_cast<VTSlider*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return sliderNumberText(slider()->currentValue());
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return slider()->currentValue(); }
    // Values that do not convert to a number, and NaN or infinity, are ignored; any other number
    // goes to chooseValue.
    void setCurrentValue(const QVariant& value) override {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (ok && std::isfinite(number)) slider()->chooseValue(number);
    }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->step(); }

    QStringList actionNames() const override {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    // Increase and decrease move one step up or down through chooseStep; any other action goes to
    // the base widget.
    void doAction(const QString& name) override {
        if (name == increaseAction()) return slider()->chooseStep(1);
        if (name == decreaseAction()) return slider()->chooseStep(-1);
        QAccessibleWidget::doAction(name);
    }
};

class CheckboxAccessible : public QAccessibleWidget {
public:
    explicit CheckboxAccessible(VTCheckbox* box) : QAccessibleWidget(box, QAccessible::CheckBox) {}

    VTCheckbox* box() const { return static_cast<VTCheckbox*>(widget()); }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = box()->value();
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{toggleAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    // Toggle and press do the same thing, so either kind of assistive tool can flip the box.
    void doAction(const QString& name) override {
        if (name == toggleAction() || name == pressAction()) return box()->toggle();
        QAccessibleWidget::doAction(name);
    }
};

// A control whose children are painted items.
class WithItemsAccessible : public QAccessibleWidget {
public:
    WithItemsAccessible(QWidget* widget, QAccessible::Role role, AccessibleItems::Source source)
        : QAccessibleWidget(widget, role), _items(this, std::move(source)) {}

    int childCount() const override { return _items.count(); }
    QAccessibleInterface* child(int index) const override {
        return const_cast<AccessibleItems&>(_items).item(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return _items.indexOf(child);
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

private:
    AccessibleItems _items;
};

// Each callback holds a QPointer. Once the dropdown is gone, count returns 0, which makes every
// item invalid, and ItemAccessible calls name, selected, press and rect only when valid, so those
// callbacks never touch a destroyed dropdown.
AccessibleItems::Source dropdownItems(VTDropdown* dropdown) {
    QPointer<VTDropdown> guarded(dropdown);
    AccessibleItems::Source source;
    source.count = [guarded] { return guarded ? static_cast<int>(guarded->options().size()) : 0; };
    source.name = [guarded](int i) { return VTDropdown::capitalize(guarded->options().at(i)); };
    source.selected = [guarded](int i) {
        return guarded->options().at(i) == guarded->selectedOption();
    };
    source.press = [guarded](int i) { guarded->choose(i); };
    // A rect is given only while the menu widget exists. The item is clipped to the menu's area,
    // an item scrolled fully out of view gives an empty rect, and the result is moved into screen
    // coordinates.
    source.rect = [guarded](int i) {
        QWidget* menu = guarded->menuWidget();
        if (menu == nullptr) return QRect();
        const QRect item = guarded->menuItemRect(i).intersected(menu->rect());
        return item.isEmpty() ? QRect() : item.translated(menu->mapToGlobal(QPoint(0, 0)));
    };
    return source;
}

class DropdownAccessible : public WithItemsAccessible {
public:
    explicit DropdownAccessible(VTDropdown* dropdown)
        : WithItemsAccessible(dropdown, QAccessible::ComboBox, dropdownItems(dropdown)) {}

    VTDropdown* dropdown() const { return static_cast<VTDropdown*>(widget()); }

    // The choice shown, as the value and (for bridges that read no value of a combo box) the
    // description.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value || t == QAccessible::Description) {
            return VTDropdown::capitalize(dropdown()->selectedOption());
        }
        return QAccessibleWidget::text(t);
    }
    // Collapsed is always the inverse of expanded, both taken from whether the menu is open.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = dropdown()->isMenuOpen();
        state.collapsed = !state.expanded;
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    // Show-menu and press both open the menu.
    void doAction(const QString& name) override {
        if (name == showMenuAction() || name == pressAction()) return dropdown()->openMenu();
        QAccessibleWidget::doAction(name);
    }
};

// Items sit at evenly spaced positions i / 14 along the gradient: item 0 at 0.0, item 7 at 0.5 and
// item 14 at 1.0.
constexpr int kGradientStops = 15;

// Rounds the colour's gradient position to the nearest stop; for example, a position of 0.52 gives
// 0.52 × 14 = 7.28, which rounds to item 7.
int gradientIndex(QRgb color) {
    return static_cast<int>(std::lround(positionFromColor(color) * (kGradientStops - 1)));
}

AccessibleItems::Source gradientItems(VTContinuousColorPicker* picker) {
    QPointer<VTContinuousColorPicker> guarded(picker);
    AccessibleItems::Source source;
    source.count = [guarded] { return guarded ? kGradientStops : 0; };
    // The name needs no guard, because it depends only on the index.
    source.name = [](int i) {
        return colorName(colorFromPosition(static_cast<double>(i) / (kGradientStops - 1)));
    };
    source.selected = [guarded](int i) { return gradientIndex(guarded->currentColor()) == i; };
    source.press = [guarded](int i) {
        guarded->chooseAt(static_cast<double>(i) / (kGradientStops - 1));
    };
    // An 8 px-wide strip centred on the stop, covering the bar's full height. With the bar's left
    // edge at 0 and a width of 256, item 7 gives x = 128 and a strip from 124 to 132, which is
    // then moved to screen coordinates.
    source.rect = [guarded](int i) {
        const QRectF bar = guarded->barRect();
        const double x = bar.left() + bar.width() * i / (kGradientStops - 1);
        const QRect spot(static_cast<int>(x) - 4, static_cast<int>(bar.top()), 8,
                         static_cast<int>(bar.height()));
        return spot.translated(guarded->mapToGlobal(QPoint(0, 0)));
    };
    return source;
}

class GradientAccessible : public WithItemsAccessible {
public:
    explicit GradientAccessible(VTContinuousColorPicker* picker)
        : WithItemsAccessible(picker, QAccessible::List, gradientItems(picker)) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value || t == QAccessible::Description) {
            return colorName(static_cast<VTContinuousColorPicker*>(widget())->currentColor());
        }
        return QAccessibleWidget::text(t);
    }
};

// No item children here: the palette's dots are ColorBox widgets, and each gets its own
// ColorBoxAccessible as a list item.
class PaletteAccessible : public QAccessibleWidget {
public:
    explicit PaletteAccessible(VTDiscreteColorPicker* picker)
        : QAccessibleWidget(picker, QAccessible::List) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value || t == QAccessible::Description) {
            return colorName(static_cast<VTDiscreteColorPicker*>(widget())->selectedColor());
        }
        return QAccessibleWidget::text(t);
    }
};

// A dot: an item of a palette, or the button of a colour dot that opens its panel.
class ColorBoxAccessible : public QAccessibleWidget {
public:
    // The role is fixed when the interface is made: ListItem inside a discrete picker, Button
    // anywhere else.
    explicit ColorBoxAccessible(ColorBox* box)
        : QAccessibleWidget(box, inPalette(box) ? QAccessible::ListItem : QAccessible::Button) {}

    ColorBox* box() const { return static_cast<ColorBox*>(widget()); }

    // The name is the dot's own accessible name, else (for a button only) its parent's accessible
    // name, else the colour name. Only a button also reports the colour as its value and
    // description.
    QString text(QAccessible::Text t) const override {
        const bool listItem = inPalette(box());
        if (t == QAccessible::Name) {
            if (!box()->accessibleName().isEmpty()) return box()->accessibleName();
            if (!listItem && box()->parentWidget() != nullptr &&
                !box()->parentWidget()->accessibleName().isEmpty()) {
                return box()->parentWidget()->accessibleName();
            }
            return colorName(box()->color());
        }
        if ((t == QAccessible::Value || t == QAccessible::Description) && !listItem) {
            return colorName(box()->color());
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (inPalette(box())) {
            state.selectable = true;
            state.selected = box()->isSelected();
        }
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) return box()->tap();
        QAccessibleWidget::doAction(name);
    }

private:
    // Decided only by the direct parent widget being a discrete picker.
    static bool inPalette(const ColorBox* box) {
        return dynamic_cast<const VTDiscreteColorPicker*>(box->parentWidget()) != nullptr;
    }
};

// An overlay layer; the popup's is a modal dialog named by its content. Decided when asked: the
// interface may be made while the layer's base part is being built (it shows itself there).
class OverlayAccessible : public QAccessibleWidget {
public:
    explicit OverlayAccessible(OverlayLayer* layer) : QAccessibleWidget(layer) {}

    VTPopup* popup() const { return dynamic_cast<VTPopup*>(widget()); }

    QAccessible::Role role() const override {
        return popup() != nullptr ? QAccessible::Dialog : QAccessible::Pane;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && popup() != nullptr && popup()->content() != nullptr) {
            QWidget* content = popup()->content();
            // Falls back to the content's window title when the content has no accessible name.
            return content->accessibleName().isEmpty() ? content->windowTitle()
                                                       : content->accessibleName();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.modal = popup() != nullptr;
        return state;
    }
};

// The first matching cast wins, so the order of these checks decides which wrapper a widget gets.
// Returning null for anything else leaves that widget to Qt's own interfaces.
QAccessibleInterface* kitFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) return nullptr;
    if (auto* slider = dynamic_cast<VTSlider*>(widget)) return new SliderAccessible(slider);
    if (auto* box = dynamic_cast<VTCheckbox*>(widget)) return new CheckboxAccessible(box);
    if (auto* dropdown = dynamic_cast<VTDropdown*>(widget)) return new DropdownAccessible(dropdown);
    if (auto* picker = dynamic_cast<VTContinuousColorPicker*>(widget)) {
        return new GradientAccessible(picker);
    }
    if (auto* picker = dynamic_cast<VTDiscreteColorPicker*>(widget)) {
        return new PaletteAccessible(picker);
    }
    if (auto* dot = dynamic_cast<ColorBox*>(widget)) return new ColorBoxAccessible(dot);
    if (auto* overlay = dynamic_cast<VTColorPickerOverlay*>(widget)) {
        // The overlay dot gets only a plain grouping; its inner parts are matched separately.
        return new QAccessibleWidget(overlay, QAccessible::Grouping);
    }
    if (auto* layer = dynamic_cast<OverlayLayer*>(widget)) return new OverlayAccessible(layer);
    return nullptr;
}

}  // namespace

AccessibleItems::AccessibleItems(QAccessibleInterface* parent, Source source)
    : _parent(parent), _source(std::move(source)) {}

// Deletes every item it registered, through its unique id, so no item outlives the Source its
// pointer refers to.
AccessibleItems::~AccessibleItems() {
    for (QAccessibleInterface* item : _items) {
        if (item != nullptr) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
    }
}

int AccessibleItems::count() const {
    return _source.count ? _source.count() : 0;
}

// Out-of-range indexes give null. Each index is created and registered once and then reused, so a
// bridge sees the same interface for an item on every query, and the cache grows with null slots
// as needed.
QAccessibleInterface* AccessibleItems::item(int index) {
    if (index < 0 || index >= count()) return nullptr;
    if (static_cast<int>(_items.size()) <= index) _items.resize(index + 1, nullptr);
    if (_items[index] == nullptr) {
        _items[index] = new ItemAccessible(_parent, &_source, index);
        // Registered, so that the bridges can name it; deleted with this list.
        QAccessible::registerAccessibleInterface(_items[index]);
    }
    return _items[index];
}

// Searches only items already created; child pointers come from item(), so they are found.
int AccessibleItems::indexOf(const QAccessibleInterface* item) const {
    const auto found = std::find(_items.begin(), _items.end(), item);
    return found == _items.end() ? -1 : static_cast<int>(found - _items.begin());
}

// The static flag makes repeated calls install the factory only once.
void installAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(kitFactory);
}

// Does nothing when no assistive tool is active. The numeric value is preferred over the value
// text when the interface has one, as the slider does.
void notifyAccessibleValue(QWidget* widget) {
    if (widget == nullptr || !QAccessible::isActive()) return;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (iface == nullptr) return;
    QVariant value = iface->text(QAccessible::Value);
    if (QAccessibleValueInterface* numeric = iface->valueInterface()) {
        value = numeric->currentValue();
    }
    QAccessibleValueChangeEvent event(widget, value);
    QAccessible::updateAccessibility(&event);
}

// Marks both checked and selected as changed, whichever of them changed, so one call serves both
// checkboxes and dots.
void notifyAccessibleState(QWidget* widget) {
    if (widget == nullptr || !QAccessible::isActive()) return;
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

// Alpha is forced to opaque before matching, so translucent colours get the same names. An
// unlisted colour becomes six lowercase, zero-padded hex digits: 0x80ED2738 becomes 0xFFED2738,
// which gives "#ed2738".
QString colorName(QRgb color) {
    const QRgb opaque = color | 0xFF000000u;
    for (const NamedColor& named : kNamedColors) {
        if (named.color == opaque) return QString::fromLatin1(named.name);
    }
    return QStringLiteral("#%1").arg(opaque & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

}  // namespace veltrim::ui
