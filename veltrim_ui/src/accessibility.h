#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace veltrim::ui {

/// Installs the screen-reader interfaces of the kit's painted controls (a QAccessible factory):
/// sliders with their value, range and text; the checkbox with its checked state and a toggle
/// action; the dropdown as a combo box whose items are its options; the colour pickers as lists
/// of named colours; the colour dot as a button naming its colour; the popup as a dialog named
/// by its content. The owners give each control its name (setAccessibleName). Once per process,
/// after the QApplication exists; further calls do nothing.
void installAccessibility();

/// Tells assistive technology that what a control shows changed: its value, or its state.
void notifyAccessibleValue(QWidget* widget);
void notifyAccessibleState(QWidget* widget);

/// A colour as a screen reader says it: the name of a well-known colour ("Red"), or its
/// hexadecimal text ("#12ab34").
QString colorName(QRgb color);

/// Items of a painted control that are not widgets of their own (a dropdown's options, a
/// gradient's colours), as children of its accessible interface. The control's interface owns
/// them and keeps them for its own lifetime.
class AccessibleItems {
public:
    struct Source {
        std::function<int()> count;
        std::function<QString(int)> name;
        std::function<bool(int)> selected;
        std::function<void(int)> press;
        /// On screen, in global coordinates; empty when not shown.
        std::function<QRect(int)> rect;
        QAccessible::Role role = QAccessible::ListItem;
    };

    AccessibleItems(QAccessibleInterface* parent, Source source);
    ~AccessibleItems();
    AccessibleItems(const AccessibleItems&) = delete;
    AccessibleItems& operator=(const AccessibleItems&) = delete;

    int count() const;
    QAccessibleInterface* item(int index);
    int indexOf(const QAccessibleInterface* item) const;

private:
    QAccessibleInterface* _parent;
    Source _source;
    std::vector<QAccessibleInterface*> _items;
};

}  // namespace veltrim::ui
