/*
 * Produces the bracketed, comma-joined text of peripheral or profile lists, and caches it across
 * rebuilds. `ListTextForm::update` first checks with `unchanged` whether the same objects (and,
 * for profiles, the same entry objects) are present. If they are not, it rebuilds the text and
 * reuses each cached element's string when its object and entries match. The cache keeps shared
 * pointers to the elements so their addresses stay valid as map keys.
 */
#include "presentation/list_text_form.h"

#include <type_traits>
#include <unordered_map>

#include "application/app_state.h"

namespace veltrim {

// A null list gives "[]"; two elements give "[a,b]".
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

// Only these two list types are instantiated, so other types fail at link time.
template QString listTextForm(const AppState::PeripheralList*);
template QString listTextForm(const AppState::ProfileList*);

template <typename Element>
typename ListTextForm<Element>::Entries ListTextForm<Element>::entriesOf(const Element& element) {
    // Peripherals have no entries, so their entries always compare equal.
    if constexpr (std::is_same_v<Element, orrisk::Profile>) {
        return element.peripherals().entries();
    } else {
        return {};
    }
}

template <typename Element>
bool ListTextForm<Element>::unchanged(const List* list) const {
    const std::size_t count = list != nullptr ? list->size() : 0;
    // Before the first read nothing counts as unchanged.
    if (!_read || count != _elements.size()) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const Known& known = _elements[i];
        // Compares pointers, not contents: an equal but distinct object counts as changed.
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
    // Keys are addresses of objects still held by `_elements`, so a new object cannot share one
    // until the swap below.
    for (const Known& element : _elements) known.emplace(element.element.get(), &element);

    std::vector<Known> elements;
    std::string text = "[";
    if (list != nullptr) {
        elements.reserve(list->size());
        for (const auto& element : *list) {
            Entries entries = entriesOf(*element);
            const auto found = known.find(element.get());
            // A cached text is reused only for the same object with equal entries.
            std::string elementText = found != known.end() && found->second->entries == entries
                                          ? found->second->text
                                          : element->toString();
            if (text.size() > 1) text += ',';
            text += elementText;
            elements.push_back({element, std::move(entries), std::move(elementText)});
        }
    }
    text += ']';

    // Returns true only when the joined text differs, even if objects were replaced.
    const bool changed = !_read || text != _text;
    _read = true;
    _elements = std::move(elements);
    _text = std::move(text);
    return changed;
}

template class ListTextForm<orrisk::Peripheral>;
template class ListTextForm<orrisk::Profile>;

}  // namespace veltrim
