#pragma once

#include <QColor>
#include <QString>
#include <functional>

#include "presentation/shared/clickable.h"
#include "presentation/shared/icons.h"

class QVariantAnimation;

namespace veltrim {

// The program uses only `normal`; the look does not depend on it.
enum class MenuButtonState { normal };

// One row of the peripherals menu: an icon box, the label and a chevron that moves right on
// hover. A selected row is one accent bar and ignores clicks and hover; it keeps taking the
// keyboard focus, so that the focus can stay on it. A held key's repeats do nothing. A label cut
// short shows whole in its tooltip.
class MenuButton : public Clickable {
    Q_OBJECT

public:
    struct Colors {
        QRgb container;
        QRgb iconContainer;
        QRgb icon;
        QRgb text;
    };
    // The four derived colours for a state.
    static Colors colorsFor(bool isSelected, bool isHovered);

    MenuButton(MenuButtonState buttonState, Icon icon, QString text, std::function<void()> onTap,
               bool isSelected, QWidget* parent = nullptr);

    // New properties from the owner's rebuild; the hover state is kept.
    void setProperties(Icon icon, const QString& text, std::function<void()> onTap,
                       bool isSelected);

    bool isSelected() const { return _isSelected; }
    bool isHovered() const { return _isHovered; }
    const QString& text() const { return _text; }
    Icon icon() const { return _icon; }
    Colors colors() const { return colorsFor(_isSelected, _isHovered); }
    // Where the chevron is drawn now, 0 to 4 px right of its place (overshooting while moving).
    qreal chevronShift() const { return _chevronShift; }

    static constexpr int kHeight = 56;
    static constexpr int kHoverShift = 4;
    static constexpr int kShiftMs = 200;

protected:
    QAccessible::Role accessibleRole() const override { return QAccessible::ListItem; }
    void addAccessibleState(QAccessible::State& state) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void tap() override;

private:
    void setHovered(bool hovered);
    // The label as drawn: elided to the room it has.
    QString shownText() const;

    MenuButtonState _buttonState;
    Icon _icon;
    QString _text;
    bool _isSelected;
    bool _isHovered = false;
    qreal _chevronShift = 0;
    QVariantAnimation* _shift;
};

}  // namespace veltrim
