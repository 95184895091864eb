#pragma once

#include <QString>
#include <vector>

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

}  // namespace veltrim
