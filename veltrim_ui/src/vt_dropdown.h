#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "focus_ring.h"

namespace veltrim::ui {

class OverlayLayer;

/// Picks one text out of a list. Shows capitalize(option); the selected option is drawn in
/// the accent colour. Its selection is its own: a rebuild with another selectedOption does not
/// move it (an owner that must follow outside changes replaces the dropdown).
/// A menu taller than the window is cut to the window and scrolls. Keyboard: Space, Enter or
/// the arrows open the menu; in it the arrows, Page Up/Down, Home and End move the highlight,
/// Enter or Space choose, Escape closes; the focus then returns to the dropdown.
class VTDropdown : public QWidget {
public:
    static constexpr int kItemHeight = 48;
    static constexpr int kMenuPadding = 8;
    static constexpr int kIndent = 16;

    explicit VTDropdown(QStringList options = {}, QString selectedOption = {},
                        QWidget* parent = nullptr);
    ~VTDropdown() override;

    void setOptions(QStringList options);
    /// Kept as the owner's property only; the shown selection stays the user's.
    void setSelectedOption(QString selectedOption) {
        _selectedOptionProperty = std::move(selectedOption);
    }
    void setOnSelected(std::function<void(const QString&)> onSelected) {
        _onSelected = std::move(onSelected);
    }

    /// The option shown as selected.
    const QString& selectedOption() const { return _selectedOption; }
    const QStringList& options() const { return _options; }

    /// Display text of an option: see veltrim::ui::capitalize.
    static QString capitalize(const QString& text);

    /// Whether the keyboard focus ring shows (focus by the keyboard, or keys used since).
    bool focusRingShown() const { return _focusRing.shown(this); }

    void openMenu();
    /// What choosing option `index` from the menu does (assistive technology chooses this way).
    void choose(int index);
    bool isMenuOpen() const;
    /// The open menu (a child of the window's overlay), or null.
    QWidget* menuWidget() const;
    /// An item's row in the open menu's coordinates (scrolled rows lie outside the menu).
    QRect menuItemRect(int index) const;
    /// How far the open menu's rows are scrolled up; 0 when closed.
    double menuScroll() const;
    /// The open menu's highlighted row (pointer or keyboard); -1 when closed.
    int menuHighlighted() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void closeMenu(bool restoreFocus = true);

    QStringList _options;
    QString _selectedOptionProperty;
    std::function<void(const QString&)> _onSelected;
    QString _selectedOption;
    bool _pressed = false;
    QPointer<OverlayLayer> _menuLayer;
    QPointer<QWidget> _menu;
    FocusRing _focusRing;
    // The menu was opened by a key: the focus goes back with its ring when it closes.
    bool _openedByKeyboard = false;
};

}  // namespace veltrim::ui
