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
// ("button-<i>-<selected>") stay, with their hover states, and replaces the others. A row
// replaced while it has the keyboard focus hands it to its successor, so the focus stays on the
// same device's row.
class PeripheralsMenu : public BlurContainer {
    Q_OBJECT

public:
    explicit PeripheralsMenu(QString identityKey, Backdrop* backdrop, QWidget* parent = nullptr);

    // Gives the row at the place of `old`'s focused row the keyboard focus, with a ring if that
    // one had it: for a menu built afresh in place of `old`.
    void takeFocusFrom(const PeripheralsMenu& old);

    const QString& identityKey() const { return _identityKey; }
    void rebuild();

    const std::vector<MenuButton*>& rows() const { return _rows; }
    // The row keys as built, in list order.
    const std::vector<QString>& rowKeys() const { return _rowKeys; }

    static constexpr int kWidth = 256;
    static constexpr int kPadding = 16;

    // "button-" + index + "-" + "true"/"false".
    static QString rowKey(int index, bool isSelected);

protected:
    // Up and Down move the keyboard focus between the rows.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString _identityKey;
    QWidget* _column;
    QVBoxLayout* _layout;
    std::vector<MenuButton*> _rows;
    std::vector<QString> _rowKeys;
};

}  // namespace veltrim
