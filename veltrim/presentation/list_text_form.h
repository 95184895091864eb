#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "domain/profile/profile.h"

namespace veltrim {

// The text form of a list of peripherals or profiles: the elements' text forms in a JSON array,
// as the menus' identity keys use it.
template <typename List>
QString listTextForm(const List* list);

// The text form of a peripheral or profile list, kept from one rebuild to the next. An element's
// text is computed again only when the element is another object or, for a profile, holds other
// entry objects: nothing else in the text changes in place (a peripheral's id, kind and name, a
// profile's id, name, priority and lock are fixed; configurations are immutable). It holds on to
// the objects it compared, so that no other object can take their addresses meanwhile.
template <typename Element>
class ListTextForm {
public:
    using List = std::vector<std::shared_ptr<Element>>;

    // Reads the list; returns whether its text differs from the one read last (true the first
    // time).
    bool update(const List* list);
    // As the last update read it.
    const std::string& text() const { return _text; }

private:
    using Entries = std::vector<orrisk::PeripheralConfigurationMap::Entry>;
    struct Known {
        std::shared_ptr<Element> element;
        Entries entries;  // a profile's; empty for peripherals
        std::string text;
    };

    static Entries entriesOf(const Element& element);
    bool unchanged(const List* list) const;

    bool _read = false;
    std::vector<Known> _elements;
    std::string _text;
};

}  // namespace veltrim
