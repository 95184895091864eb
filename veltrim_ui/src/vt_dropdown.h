#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace veltrim::ui {

class OverlayLayer;

/// Picks one text out of a list. Shows capitalize(option); the selected option is drawn in
/// the accent colour. Its selection is its own: a rebuild with another selectedOption does not
/// move it (an owner that must follow outside changes replaces the dropdown).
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

    void openMenu();
    bool isMenuOpen() const;
    /// The open menu (a child of the window's overlay), or null.
    QWidget* menuWidget() const;
    /// An item's row in the open menu's coordinates.
    QRect menuItemRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void choose(int index);
    void closeMenu();

    QStringList _options;
    QString _selectedOptionProperty;
    std::function<void(const QString&)> _onSelected;
    QString _selectedOption;
    bool _pressed = false;
    QPointer<OverlayLayer> _menuLayer;
    QPointer<QWidget> _menu;
};

}  // namespace veltrim::ui
