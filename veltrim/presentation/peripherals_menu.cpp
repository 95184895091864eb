#include "presentation/peripherals_menu.h"

#include <QLabel>
#include <QVBoxLayout>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "application/app_state.h"
#include "fonts.h"
#include "palette.h"
#include "presentation/shared/menu_button.h"

namespace veltrim {

namespace {

constexpr int kTitleGap = 16;
constexpr int kRowGap = 8;
constexpr qreal kRadius = 16;

Icon iconFor(orrisk::PeripheralType type) {
    switch (type) {
        case orrisk::PeripheralType::keyboard:
            return Icon::keyboard;
        case orrisk::PeripheralType::headset:
            return Icon::headset;
        default:
            return Icon::mouse;
    }
}

}  // namespace

template <typename List>
QString listTextForm(const List* list) {
    std::string text = "[";
    if (list != nullptr) {
        bool first = true;
        for (const auto& element : *list) {
            if (!first) text += ',';
            first = false;
            text += element->toString();
        }
    }
    text += ']';
    return QString::fromStdString(text);
}

template QString listTextForm(const AppState::PeripheralList*);
template QString listTextForm(const AppState::ProfileList*);

template <typename Element>
typename ListTextForm<Element>::Entries ListTextForm<Element>::entriesOf(const Element& element) {
    if constexpr (std::is_same_v<Element, orrisk::Profile>) {
        return element.peripherals().entries();
    } else {
        return {};
    }
}

template <typename Element>
bool ListTextForm<Element>::unchanged(const List* list) const {
    const std::size_t count = list != nullptr ? list->size() : 0;
    if (!_read || count != _elements.size()) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const Known& known = _elements[i];
        if ((*list)[i] != known.element) return false;
        if constexpr (std::is_same_v<Element, orrisk::Profile>) {
            if (known.element->peripherals().entries() != known.entries) return false;
        }
    }
    return true;
}

template <typename Element>
bool ListTextForm<Element>::update(const List* list) {
    if (unchanged(list)) return false;
    std::unordered_map<const Element*, const Known*> known;
    for (const Known& element : _elements) known.emplace(element.element.get(), &element);

    std::vector<Known> elements;
    std::string text = "[";
    if (list != nullptr) {
        elements.reserve(list->size());
        for (const auto& element : *list) {
            Entries entries = entriesOf(*element);
            const auto found = known.find(element.get());
            std::string elementText = found != known.end() && found->second->entries == entries
                                          ? found->second->text
                                          : element->toString();
            if (text.size() > 1) text += ',';
            text += elementText;
            elements.push_back({element, std::move(entries), std::move(elementText)});
        }
    }
    text += ']';

    const bool changed = !_read || text != _text;
    _read = true;
    _elements = std::move(elements);
    _text = std::move(text);
    return changed;
}

template class ListTextForm<orrisk::Peripheral>;
template class ListTextForm<orrisk::Profile>;

QString PeripheralsMenu::rowKey(int index, bool isSelected) {
    return QStringLiteral("button-%1-%2")
        .arg(index)
        .arg(isSelected ? QStringLiteral("true") : QStringLiteral("false"));
}

PeripheralsMenu::PeripheralsMenu(QString identityKey, Backdrop* backdrop, QWidget* parent)
    : BlurContainer(BorderRadius{0, kRadius, kRadius, 0}, parent),
      _identityKey(std::move(identityKey)),
      _column(new QWidget) {
    setObjectName(QStringLiteral("peripheralsMenu"));
    setBackdrop(backdrop);
    _layout = new QVBoxLayout(_column);
    _layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    _layout->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Peripherals").toUpper(), _column);
    title->setObjectName(QStringLiteral("peripheralsTitle"));
    title->setFont(ui::titleFont());
    QPalette colors = title->palette();
    colors.setColor(QPalette::WindowText, ui::palette::color(ui::palette::kWhite));
    title->setPalette(colors);
    _layout->addWidget(title);
    _layout->addSpacing(kTitleGap);
    setChild(_column);
    setFixedPanelWidth(kWidth);
    rebuild();
}

void PeripheralsMenu::rebuild() {
    AppState& state = AppState::instance();
    const auto& peripherals = state.peripherals();
    const auto selected = state.selectedPeripheral();
    const int count = peripherals ? static_cast<int>(peripherals->size()) : 0;

    // Rows past the list's end go (the owner builds a new menu when the list changes, so this
    // only happens when the list object was changed in place).
    while (static_cast<int>(_rows.size()) > count) {
        delete _rows.back();
        _rows.pop_back();
        _rowKeys.pop_back();
        // The gap after the row.
        delete _layout->takeAt(_layout->count() - 1);
    }

    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<orrisk::Peripheral> peripheral = (*peripherals)[i];
        const bool isSelected = selected != nullptr && *selected == *peripheral;
        const QString key = rowKey(i, isSelected);
        const Icon icon = iconFor(peripheral->type());
        const QString text = QString::fromStdString(peripheral->name());
        auto onTap = [peripheral] { AppState::instance().setSelectedPeripheral(*peripheral); };
        if (i < static_cast<int>(_rows.size()) && _rowKeys[i] == key) {
            _rows[i]->setProperties(icon, text, std::move(onTap), isSelected);
            continue;
        }
        auto* row = new MenuButton(MenuButtonState::normal, icon, text, std::move(onTap),
                                   isSelected, _column);
        row->setObjectName(key);
        if (i < static_cast<int>(_rows.size())) {
            // A new identity: a new row, whose hover state starts from not hovered.
            delete _layout->replaceWidget(_rows[i], row);
            _rows[i]->deleteLater();
            _rows[i]->hide();
            _rows[i] = row;
            _rowKeys[i] = key;
        } else {
            _layout->addWidget(row);
            _layout->addSpacing(kRowGap);
            _rows.push_back(row);
            _rowKeys.push_back(key);
        }
        row->show();
    }
}

}  // namespace veltrim
