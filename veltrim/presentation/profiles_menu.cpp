/*
 * Builds the profiles panel: a ProfilesMenu is a BlurContainer whose only child, a
 * ProfilesMenuContent, holds the title, up to kMaxChips profile chips, then either the "New
 * Profile" button or the cap note, and the keep toggle once FrontSwitchSetup reports it available.
 * ProfilesMenu::rebuild() has the content reconcile its widgets with AppState, reusing chips in
 * place, and relayout() then places them by hand in wrapping runs within the maximum panel width
 * and fixes the content's size, after which the panel adjusts its own. The content filters Left
 * and Right key presses on its items to walk focusOrder(). takeFocusFrom() carries the focus over
 * from a menu this one replaces, matching chips by profile id.
 */
#include "presentation/profiles_menu.h"

#include <QKeyEvent>
#include <QLabel>
#include <algorithm>

#include "application/app_state.h"
#include "focus_ring.h"
#include "fonts.h"
#include "palette.h"
#include "front_switch_setup.h"
#include "presentation/profiles/keep_profile_toggle.h"
#include "presentation/profiles/profile_chip.h"
#include "presentation/profiles/profile_editor.h"
#include "presentation/shared/button.h"
#include "vt_popup.h"

namespace veltrim {

namespace {
// Pixel sizes of the hand layout: kPadding surrounds the whole content, kTitleGap separates the
// title from the first run, and kSpacing and kRunSpacing separate items within a run and runs from
// each other.
constexpr int kPadding = 8;
constexpr int kTitleGap = 16;
constexpr int kSpacing = 8;
constexpr int kRunSpacing = 8;
constexpr int kCapWidth = 128;
// Only the two bottom corners take this radius (see the constructor), so the panel's top edge
// stays square.
constexpr qreal kRadius = 16;
}  // namespace

// The title and the wrapping row of chips, laid out by hand: a wrap needs the width it may take.
class ProfilesMenuContent : public QWidget {
public:
    explicit ProfilesMenuContent(QWidget* parent) : QWidget(parent) {
        _title = new QLabel(QStringLiteral("Profiles").toUpper(), this);
        _title->setObjectName(QStringLiteral("profilesTitle"));
        _title->setFont(ui::titleFont());
        QPalette colors = _title->palette();
        colors.setColor(QPalette::WindowText, ui::palette::color(ui::palette::kWhite));
        _title->setPalette(colors);
    }

    // The keep toggle is created at most once and never removed; a setup that later reports no
    // availability leaves an existing toggle in place.
    void rebuild() {
        // Where the program in front can switch profiles, the lock that stops it (the switch
        // starts after the first frame).
        if (FrontSwitchSetup* setup = FrontSwitchSetup::instance();
            _keep == nullptr && setup != nullptr && setup->availability().available) {
            _keep = new KeepProfileToggle(setup, this);
            _keep->installEventFilter(this);
            _keep->show();
            // The toggle is not among the items relayout() compares, so this reset is what makes
            // the next relayout run and place it.
            _laidOutWidth = -1;
        }
        AppState& state = AppState::instance();
        const auto& profiles = state.profiles();
        const auto selected = state.selectedProfile();
        // The first kMaxChips unlocked profiles in list order; locked ones are skipped and do not
        // use up a slot, so with two locked profiles at the front, the 3rd to 9th profiles are
        // shown.
        std::vector<std::shared_ptr<orrisk::Profile>> shown;
        if (profiles) {
            for (const auto& profile : *profiles) {
                if (static_cast<int>(shown.size()) == ProfilesMenu::kMaxChips) break;
                if (!profile->isLocked()) shown.push_back(profile);
            }
        }
        // The owner builds a new menu when the list's text changes; then the chips stand for the
        // same profiles, only their objects and the selection may differ.
        while (_chips.size() > shown.size()) {
            // Surplus chips go from the back; the rest keep their position, event filter and focus
            // and only receive new properties below.
            delete _chips.back();
            _chips.pop_back();
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // Compared by value, not by pointer: after the list is rebuilt the selected profile
            // and the listed one may be different objects.
            const bool isSelected = selected != nullptr && *selected == *shown[i];
            if (i < _chips.size()) {
                _chips[i]->setProperties(shown[i], isSelected);
            } else {
                auto* chip = new ProfileChip(shown[i], isSelected, this);
                chip->installEventFilter(this);
                chip->show();
                _chips.push_back(chip);
            }
        }

        // Counts every profile, locked and unshown ones included: 8 profiles give 7 chips and the
        // cap note, 7 give 7 chips and "New Profile".
        const bool capped = profiles && profiles->size() >= ProfilesMenu::kMaxProfiles;
        // Each branch runs only on a change of state, so an unchanged cap keeps the existing
        // button or note, and with it the button's focus.
        if (capped && !_capNote) {
            delete _newProfile;
            _newProfile = nullptr;
            _capNote = new QLabel(QStringLiteral("You reached maximum number of profiles"), this);
            _capNote->setObjectName(QStringLiteral("profilesCapNote"));
            _capNote->setFont(ui::bodyFont());
            _capNote->setWordWrap(true);
            _capNote->setFixedWidth(kCapWidth);
            // Measured once for the fixed width; relayout() uses this height rather than asking
            // the label again.
            _capNoteHeight = _capNote->heightForWidth(kCapWidth);
            // Sized before it shows: showing an unsized label measures its wrapped text again.
            _capNote->resize(kCapWidth, _capNoteHeight);
            QPalette colors = _capNote->palette();
            colors.setColor(QPalette::WindowText, ui::palette::color(ui::palette::kMuted));
            _capNote->setPalette(colors);
            _capNote->show();
        } else if (!capped && !_newProfile) {
            delete _capNote;
            _capNote = nullptr;
            // The button opens the popup, so the focus returns to it when the popup closes.
            _newProfile = new Button(
                QStringLiteral("New Profile"),
                [this] { ui::VTPopup::show(_newProfile, new ProfileEditor(nullptr)); }, true, this);
            _newProfile->setObjectName(QStringLiteral("newProfileButton"));
            _newProfile->installEventFilter(this);
            _newProfile->show();
        }
        relayout();
    }

    void setMaximumPanelWidth(int width) {
        // An unchanged width triggers no relayout at all.
        if (width == _maxWidth) return;
        _maxWidth = width;
        relayout();
    }

    // The chips and "New Profile" in the order the arrows walk them.
    std::vector<Clickable*> focusOrder() const {
        // Chips in display order, then "New Profile", then the keep toggle last, although the
        // toggle is drawn at the top right.
        std::vector<Clickable*> order(_chips.begin(), _chips.end());
        if (_newProfile) order.push_back(_newProfile);
        if (_keep) order.push_back(_keep);
        return order;
    }

    QSize sizeHint() const override { return _size; }

protected:
    // Installed on the chips, "New Profile" and the keep toggle; the cap note has no filter. Left
    // and Right on a known item are always consumed, even at either end of the order, so they
    // never reach the parent; other keys go on to the item itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Left && key != Qt::Key_Right) return false;
        const std::vector<Clickable*> order = focusOrder();
        const auto found = std::find(order.begin(), order.end(), watched);
        if (found == order.end()) return false;
        // Example: Right on the second chip (position 1) gives 2, the third chip; Left on the
        // first chip gives -1, and nothing moves.
        const auto index = found - order.begin() + (key == Qt::Key_Right ? 1 : -1);
        if (index >= 0 && index < static_cast<std::ptrdiff_t>(order.size())) {
            // Qt::TabFocusReason is the reason that Tab focus carries, so the target receives the
            // focus as keyboard navigation.
            order[static_cast<std::size_t>(index)]->setFocus(Qt::TabFocusReason);
        }
        return true;
    }

public:
    // Equal to sizeHint() so the container's fixed-size layout cannot shrink the content below its
    // laid-out size.
    QSize minimumSizeHint() const override { return _size; }

    // Public so ProfilesMenu's accessors can read them; the content owns each of these widgets as
    // their parent.
    std::vector<ProfileChip*> _chips;
    Button* _newProfile = nullptr;
    QLabel* _capNote = nullptr;
    KeepProfileToggle* _keep = nullptr;

private:
    // The items' boxes (a chip's box, not its widget, which leaves room for the badge). Only
    // when the items or the width they may take changed: their sizes are fixed.
    void relayout() {
        std::vector<std::pair<QWidget*, QSize>> items;
        for (auto* chip : _chips) items.emplace_back(chip, ProfileChip::boxRect().size());
        if (_newProfile) items.emplace_back(_newProfile, _newProfile->size());
        if (_capNote) items.emplace_back(_capNote, QSize(kCapWidth, _capNoteHeight));
        // Pointers and sizes both have to match; a changed width alone also lays the items out
        // again.
        if (items == _laidOut && _maxWidth == _laidOutWidth) return;
        _laidOut = items;
        _laidOutWidth = _maxWidth;

        // Never negative; with 0 available, every item after the first of a run wraps, since the x
        // > 0 test still places one item per run however wide it is.
        const int available = std::max(0, _maxWidth - 2 * kPadding);
        const QSize title = _title->sizeHint();
        _title->setGeometry(kPadding, kPadding, title.width(), title.height());
        const int top = kPadding + title.height() + kTitleGap;

        // Starts at the title's width, so the panel is never narrower than its title.
        int x = 0, y = 0, runHeight = 0, widest = title.width();
        std::vector<std::pair<QWidget*, QRect>> placed;
        std::size_t runStart = 0;
        auto endRun = [&] {
            // Items of a run are centred on its height, as a wrap's cross axis does.
            for (std::size_t i = runStart; i < placed.size(); ++i) {
                QRect& box = placed[i].second;
                // Example: in a 40-high run, a 24-high box moves down (40 - 24) / 2 = 8.
                box.moveTop(box.top() + (runHeight - box.height()) / 2);
            }
            runStart = placed.size();
        };
        for (const auto& [widget, size] : items) {
            // Example: _maxWidth 300 gives 284 available; 80-wide items go to x = 0, 88 and 176,
            // and the next would end at 264 + 80 = 344 > 284, so it opens a new run at x = 0.
            if (x > 0 && x + size.width() > available) {
                endRun();
                y += runHeight + kRunSpacing;
                x = 0;
                runHeight = 0;
            }
            placed.emplace_back(widget, QRect(QPoint(x, y), size));
            widest = std::max(widest, x + size.width());
            runHeight = std::max(runHeight, size.height());
            // x carries a trailing kSpacing after the last item, but widest is taken from x +
            // width, so that spacing never widens the panel.
            x += size.width() + kSpacing;
        }
        endRun();
        // The lock at the title's height, at the panel's right edge.
        if (_keep) {
            // Widens the panel enough for the title, kTitleGap and the toggle; the toggle is then
            // aligned to the right edge and centred on the title's height.
            widest = std::max(widest, title.width() + kTitleGap + _keep->width());
            _keep->move(kPadding + widest - _keep->width(),
                        kPadding + (title.height() - _keep->height()) / 2);
        }
        for (const auto& [widget, box] : placed) {
            const QPoint origin(kPadding + box.left(), top + box.top());
            if (auto* chip = dynamic_cast<ProfileChip*>(widget)) {
                // A chip's widget is bigger than its box, so it is moved such that the box, not
                // the widget, lands on the origin; raising it puts its overhang above neighbouring
                // siblings.
                chip->move(origin - ProfileChip::boxRect().topLeft());
                chip->raise();
            } else {
                widget->setGeometry(QRect(origin, box.size()));
            }
        }
        // y + runHeight is the bottom of the last run; with no items the rows add no height.
        const int rowsHeight = items.empty() ? 0 : y + runHeight;
        // Example: widest 200, title 20 high, rows 88 high give 2 * 8 + 200 = 216 wide and 8 + 20
        // + 16 + 88 + 8 = 140 high.
        const QSize size(2 * kPadding + widest, top + rowsHeight + kPadding);
        if (size != _size) {
            _size = size;
            // Fixed, because the hand layout has no other size; updateGeometry() makes the
            // container's layout pick up the new hint.
            setFixedSize(size);
            updateGeometry();
        }
    }

    QLabel* _title;
    int _capNoteHeight = 0;
    // Large enough to keep everything in one run until a real width is set.
    int _maxWidth = 100000;
    QSize _size;
    std::vector<std::pair<QWidget*, QSize>> _laidOut;
    // -1 never equals a width, so the first relayout() always runs.
    int _laidOutWidth = -1;
};

ProfilesMenu::ProfilesMenu(QString identityKey, Backdrop* backdrop, QWidget* parent)
    : BlurContainer(BorderRadius{0, 0, kRadius, kRadius}, parent),
      _identityKey(std::move(identityKey)),
      _content(new ProfilesMenuContent(nullptr)) {
    setObjectName(QStringLiteral("profilesMenu"));
    setAccessibleName(QStringLiteral("Profiles"));
    setBackdrop(backdrop);
    setChild(_content);
    rebuild();
}

void ProfilesMenu::rebuild() {
    _content->rebuild();
    // The content has just fixed its new size; adjustSize() makes the panel follow it.
    adjustSize();
}

// "New Profile" is checked first; if it had the focus but this menu shows the cap note instead,
// nothing receives the focus. Chips are matched by profile id, since the chip objects of the two
// menus differ.
void ProfilesMenu::takeFocusFrom(const ProfilesMenu& old) {
    const auto focusOn = [](Clickable* target, const Clickable* had) {
        // The hand-back reason keeps the ring showing on the new widget when the old one showed
        // it; otherwise the focus moves without a ring.
        target->setFocus(had->showsFocusRing() ? ui::FocusRing::kKeyboardHandBack
                                               : Qt::OtherFocusReason);
    };
    if (old.newProfileButton() != nullptr && old.newProfileButton()->hasFocus()) {
        if (newProfileButton() != nullptr) focusOn(newProfileButton(), old.newProfileButton());
        return;
    }
    for (const ProfileChip* had : old.chips()) {
        if (!had->hasFocus()) continue;
        for (ProfileChip* chip : chips()) {
            if (chip->profile()->id() == had->profile()->id()) {
                focusOn(chip, had);
                return;
            }
        }
        // Its profile is gone (deleted from its editor): the focus stays in the menu.
        const std::vector<Clickable*> order = _content->focusOrder();
        // The first chip, else "New Profile", else the toggle; with none of these the focus is
        // left where it is.
        if (!order.empty()) focusOn(order.front(), had);
        return;
    }
}

void ProfilesMenu::setMaximumPanelWidth(int width) {
    _content->setMaximumPanelWidth(width);
    adjustSize();
}

const std::vector<ProfileChip*>& ProfilesMenu::chips() const {
    return _content->_chips;
}

Button* ProfilesMenu::newProfileButton() const {
    return _content->_newProfile;
}

KeepProfileToggle* ProfilesMenu::keepToggle() const {
    return _content->_keep;
}

QLabel* ProfilesMenu::capNote() const {
    return _content->_capNote;
}

}  // namespace veltrim
