#pragma once

#include <memory>

#include "domain/profile/profile.h"
#include "presentation/shared/clickable.h"

namespace veltrim {

// One profile of the profiles menu: a 128 x 40 box with the name; an accent outline when selected,
// white while hovered; the name greyed when the profile holds nothing for the selected
// peripheral. While hovered, an edit badge sits over its top-right corner (4 px outside it): a
// click there opens the editor, a click elsewhere applies the profile and selects it. Space,
// Return and Enter apply and select (a held key's repeats do nothing); E or F2 opens the editor.
// Its tooltip names the badge ("Edit <name>") over the badge, and the whole name where the chip
// cuts it short. Screen readers see a list item named by the profile, selected with it, holding
// the badge as a button "Edit <name>".
// Who chose a profile: the user (a chip, the tray menu), the rules of the program in front, or
// the program in front no rule names, so that the user's own choice comes back.
enum class ProfileChoice { byHand, automatic, handChoiceBack };

// What a chip's click does, for the chip and the tray menu: applies the profile to the devices
// (the writes run later) and selects it (notifies now). By hand every setting of the profile is
// written, so that a click repairs a device that lost them; a switch by the program in front
// writes only what differs from the devices' settings now, and an automatic one is marked.
void applyAndSelectProfile(std::shared_ptr<orrisk::Profile> profile,
                           ProfileChoice choice = ProfileChoice::byHand);
// The user's choice of a profile (a chip, the tray menu): applyAndSelectProfile by hand, recorded
// as one step of the undo history. Automatic switches call applyAndSelectProfile itself.
void chooseProfile(std::shared_ptr<orrisk::Profile> profile);

class ProfileChip : public Clickable {
    Q_OBJECT

public:
    ProfileChip(std::shared_ptr<orrisk::Profile> profile, bool isSelected,
                QWidget* parent = nullptr);

    // New properties from a rebuild: the flags are computed again, the hover state kept.
    void setProperties(std::shared_ptr<orrisk::Profile> profile, bool isSelected);

    const std::shared_ptr<orrisk::Profile>& profile() const { return _profile; }
    bool isHovered() const { return _isHovered; }
    bool isSelectedFlag() const { return _isSelected; }
    bool supportsCurrent() const { return _supportsCurrent; }
    // Selected for the program in front, not by the user: a small bolt before the name.
    bool chosenAutomatically() const { return _chosenAutomatically; }
    bool badgeVisible() const { return _isHovered && !_profile->isLocked(); }

    QColor outlineColor() const;
    QColor nameColor() const;

    // What a click on the badge does (assistive technology presses the badge this way).
    void pressBadge();

    QAccessible::Role accessibleRole() const override { return QAccessible::ListItem; }
    void addAccessibleState(QAccessible::State& state) const override;

    // The chip's box and the badge, in this widget's coordinates (the widget leaves room for the
    // badge above and to the right of the box).
    static QRect boxRect();
    static QRect badgeRect();

    static constexpr int kWidth = 128;
    static constexpr int kHeight = 40;
    static constexpr int kBadgeOverhang = 4;
    static constexpr int kBadgeSize = 24;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshFlags();
    void setHovered(bool hovered);
    bool hits(QPoint position) const;
    void openEditor();
    QString shownName() const;
    QRectF nameRect() const;

    std::shared_ptr<orrisk::Profile> _profile;
    bool _isSelectedProperty;
    bool _isHovered = false;
    bool _isSelected = false;
    bool _supportsCurrent = false;
    bool _chosenAutomatically = false;
    enum class Press { none, chip, badge } _press = Press::none;
};

}  // namespace veltrim
