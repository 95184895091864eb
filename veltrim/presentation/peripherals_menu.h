#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "domain/profile/profile.h"

#include "presentation/shared/blur_container.h"

class QVBoxLayout;

namespace veltrim {

class MenuButton;

// The panel at the left edge listing the connected peripherals; a click selects one. Holds no
// state: every rebuild reads AppState. The owner builds it afresh when the text form of the
// peripheral list changes (its identity key); otherwise rebuild() keeps the rows whose keys
// ("button-<i>-<selected>") stay, with their hover states, and replaces the others.
class PeripheralsMenu : public BlurContainer {
    Q_OBJECT

public:
    explicit PeripheralsMenu(QString identityKey, Backdrop* backdrop, QWidget* parent = nullptr);

    const QString& identityKey() const { return _identityKey; }
    void rebuild();

    const std::vector<MenuButton*>& rows() const { return _rows; }
    // The row keys as built, in list order.
    const std::vector<QString>& rowKeys() const { return _rowKeys; }

    static constexpr int kWidth = 256;
    static constexpr int kPadding = 16;

    // "button-" + index + "-" + "true"/"false".
    static QString rowKey(int index, bool isSelected);

private:
    QString _identityKey;
    QWidget* _column;
    QVBoxLayout* _layout;
    std::vector<MenuButton*> _rows;
    std::vector<QString> _rowKeys;
};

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
