#pragma once

#include <QString>
#include <vector>

#include "presentation/shared/blur_container.h"

class QLabel;

namespace veltrim {

class Button;
class KeepProfileToggle;
class ProfileChip;
class ProfilesMenuContent;

// The panel hanging from the top edge with the profiles as chips: the first 7 unlocked profiles
// in priority order, then "New Profile", or, with 8 or more profiles, a note that the maximum is
// reached. The owner builds it afresh when the text form of the profile list changes (its
// identity key); rebuild() hands the chips their new properties in place. Left and Right move the
// keyboard focus between the chips and "New Profile".
class ProfilesMenu : public BlurContainer {
    Q_OBJECT

public:
    explicit ProfilesMenu(QString identityKey, Backdrop* backdrop, QWidget* parent = nullptr);

    const QString& identityKey() const { return _identityKey; }
    void rebuild();
    // The widest the panel may get; chips that do not fit go to a further row.
    void setMaximumPanelWidth(int width);
    // Gives the chip of the profile whose chip in `old` has the keyboard focus (or "New
    // Profile") the focus, with a ring if that one had it: for a menu built afresh in place of
    // `old`.
    void takeFocusFrom(const ProfilesMenu& old);

    const std::vector<ProfileChip*>& chips() const;
    // "New Profile", or null when the cap note is shown instead.
    Button* newProfileButton() const;
    // The cap note, or null.
    QLabel* capNote() const;
    // "Keep this profile", or null where the program in front switches nothing.
    KeepProfileToggle* keepToggle() const;

    static constexpr int kMaxChips = 7;
    static constexpr int kMaxProfiles = 8;

private:
    QString _identityKey;
    ProfilesMenuContent* _content;
};

}  // namespace veltrim
