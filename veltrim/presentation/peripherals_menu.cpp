/*
 * Builds a blurred side panel with an uppercase title followed by one MenuButton row per
 * peripheral in AppState. rebuild() matches rows to the current list by index and row key. A row
 * whose key is unchanged is updated in place, a changed key swaps in a new button, and rows past
 * the list's end are removed. The layout holds the title, a gap, then each row followed by its own
 * gap, and the trimming in rebuild() depends on that order. Up and Down presses on the rows reach
 * eventFilter(), which is installed on every row.
 */
#include "presentation/peripherals_menu.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "application/app_state.h"
#include "focus_ring.h"
#include "fonts.h"
#include "palette.h"
#include "presentation/shared/menu_button.h"

namespace veltrim {

namespace {

constexpr int kTitleGap = 16;
constexpr int kRowGap = 8;
constexpr qreal kRadius = 16;

// Any type other than keyboard or headset falls to the mouse icon.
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

// The key carries the selection, so selecting a row changes its key and rebuild() replaces that
// button rather than updating it. For example, index 2 selected gives "button-2-true".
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
    setAccessibleName(QStringLiteral("Peripherals"));
    setBackdrop(backdrop);
    // Rows and gaps go into _column, and setChild() then hands _column to the container.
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
    // A null list counts as empty, which makes rebuild() remove every row.
    const int count = peripherals ? static_cast<int>(peripherals->size()) : 0;

    // Rows past the list's end go (the owner builds a new menu when the list changes, so this
    // only happens when the list object was changed in place).
    while (static_cast<int>(_rows.size()) > count) {
        // _rows and _rowKeys are always pushed and popped together, so the same index names the
        // same row in both.
        delete _rows.back();
        _rows.pop_back();
        _rowKeys.pop_back();
        // The gap after the row.
        delete _layout->takeAt(_layout->count() - 1);
    }

    for (int i = 0; i < count; ++i) {
        // The tap lambda captures this shared_ptr by value, so a tap still reaches its peripheral
        // after the list object changes.
        const std::shared_ptr<orrisk::Peripheral> peripheral = (*peripherals)[i];
        // Selection is decided by comparing values with ==, not by comparing pointers.
        const bool isSelected = selected != nullptr && *selected == *peripheral;
        const QString key = rowKey(i, isSelected);
        const Icon icon = iconFor(peripheral->type());
        const QString text = QString::fromStdString(peripheral->name());
        auto onTap = [peripheral] { AppState::instance().setSelectedPeripheral(*peripheral); };
        // With the same index and key, the existing button keeps its hover state and only takes
        // the new icon, text, tap action and selection.
        if (i < static_cast<int>(_rows.size()) && _rowKeys[i] == key) {
            _rows[i]->setProperties(icon, text, std::move(onTap), isSelected);
            continue;
        }
        auto* row = new MenuButton(MenuButtonState::normal, icon, text, std::move(onTap),
                                   isSelected, _column);
        row->setObjectName(key);
        // Installing the filter lets eventFilter() see this row's key presses.
        row->installEventFilter(this);
        if (i < static_cast<int>(_rows.size())) {
            // A new identity: a new row, whose hover state starts from not hovered.
            MenuButton* old = _rows[i];
            // replaceWidget() returns the layout item that held the old row. That item is deleted
            // here, while the old widget itself is dealt with below.
            delete _layout->replaceWidget(old, row);
            // In the old row's place among the children too: screen readers list them so.
            row->stackUnder(old);
            row->show();
            // The focus moves to the new row before the old one hides, which would hand it on
            // to whatever comes next in the window.
            if (old->hasFocus()) {
                row->setFocus(old->showsFocusRing() ? ui::FocusRing::kKeyboardHandBack
                                                    : Qt::OtherFocusReason);
            }
            old->deleteLater();
            old->hide();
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

// Rows are matched by index only. This does nothing when no old row has the focus or when the
// focused row's index is past the end of this menu.
void PeripheralsMenu::takeFocusFrom(const PeripheralsMenu& old) {
    const auto& oldRows = old.rows();
    for (std::size_t i = 0; i < oldRows.size() && i < _rows.size(); ++i) {
        if (!oldRows[i]->hasFocus()) continue;
        _rows[i]->setFocus(oldRows[i]->showsFocusRing() ? ui::FocusRing::kKeyboardHandBack
                                                        : Qt::OtherFocusReason);
        return;
    }
}

bool PeripheralsMenu::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled here; every other event goes to the base class.
    if (event->type() != QEvent::KeyPress) return BlurContainer::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Other keys are returned unhandled so the row processes them itself.
    if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
    const auto found = std::find(_rows.begin(), _rows.end(), watched);
    if (found == _rows.end()) return false;
    // Down on row 1 of 3 gives index 2. Up on row 0 gives -1, which is out of range, so the focus
    // stays put but the key is still consumed.
    const auto index = found - _rows.begin() + (key == Qt::Key_Down ? 1 : -1);
    if (index >= 0 && index < static_cast<std::ptrdiff_t>(_rows.size())) {
        _rows[static_cast<std::size_t>(index)]->setFocus(Qt::TabFocusReason);
    }
    return true;
}

}  // namespace veltrim
