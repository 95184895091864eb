#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/application_rules.h"
#include "domain/peripherals/configuration.h"
#include "domain/peripherals/peripheral.h"
#include "domain/profile/profile.h"
#include "utils/async/task.h"

namespace veltrim {

// One device's part of a step: its settings before and after, and the entry that the profile
// which recorded the change held for it before and after (null: none).
struct DeviceChange {
    // The device as it was then; undo and redo look for the connected one equal to it.
    std::shared_ptr<orrisk::Peripheral> device;
    std::shared_ptr<const orrisk::Configuration> before;
    std::shared_ptr<const orrisk::Configuration> after;
    // Unset when no profile recorded the change (the locked default, none selected).
    std::optional<std::int64_t> profileId;
    std::shared_ptr<const orrisk::Configuration> entryBefore;
    std::shared_ptr<const orrisk::Configuration> entryAfter;
};

// A stored profile before and after an edit of the editor (null: not stored), as snapshots that
// nothing changes afterwards.
struct ProfileChange {
    std::int64_t id = 0;
    std::shared_ptr<const orrisk::Profile> before;
    std::shared_ptr<const orrisk::Profile> after;
    // The programs the profile follows (kept in the program settings, not the store) before and
    // after; unset when the edit left them alone.
    std::optional<std::vector<ApplicationRule>> rulesBefore;
    std::optional<std::vector<ApplicationRule>> rulesAfter;
};

// Where the profiles' programs are read and written: the program settings file, and the switcher
// that follows them.
struct ProfileRulesAccess {
    std::function<std::vector<ApplicationRule>(std::int64_t id)> read;
    // An empty list removes the profile's entry.
    std::function<void(std::int64_t id, const std::vector<ApplicationRule>& rules)> write;
};

// What one user action changed, and so what its undo puts back and its redo makes again.
struct UndoStep {
    // "DPI stage 2: 800 -> 1600", "Profile "Gaming" deleted".
    std::string description;
    std::vector<DeviceChange> devices;
    std::optional<ProfileChange> profile;
    // The selected profile's id before and after (unset: none); equal when the action did not
    // change the selection.
    std::optional<std::int64_t> selectedBefore;
    std::optional<std::int64_t> selectedAfter;
    // Made while the pointer that made it is still pressed (a press on a slider that is held and
    // becomes a drag): the next change of the same device joins this step.
    bool open = false;
};

// The user's actions of this run, for undo and redo: at most kMaxSteps, the oldest dropped first;
// never saved. Undo and redo go through the paths a user's change takes: each device gets its
// settings through the peripherals manager (so only what differs is sent), the profile that
// recorded the change gets its entry back under the profiles lock, an edited profile its stored
// text, and the selection follows; a step of one device selects that device, so that its page
// shows the change. Only the user's actions are recorded (see user_changes.h):
// the automatic re-applies of the device upkeep, reloads and rules never are.
class UndoHistory {
public:
    static constexpr std::size_t kMaxSteps = 100;

    // What the user is told after each move.
    struct Event {
        enum class Kind {
            done,     // an action was recorded: "Undo" is offered
            undone,   // a step was undone: "Redo" is offered
            redone,   // a step was made again: "Undo" is offered
            skipped,  // a step none of whose devices is connected was dropped
            withdrawn,  // the last step came back to where it began and went
        };
        Kind kind;
        // The step's description.
        std::string text;
        // Devices of the step that are not connected and were left as they are.
        std::vector<std::string> notConnected;
        // For `skipped`: whether a redo skipped it (else an undo).
        bool forward = false;
    };
    using Listener = std::function<void(const Event&)>;

    static UndoHistory& instance();
    // Test-only: an empty history in place of the current one (its listener goes with it).
    static void resetForTesting();

    // Records a user's action as the next step to undo; the steps that could be redone go. A
    // step that changed nothing is not recorded; one device's change that follows an open step of
    // the same device joins it (the press and the drag of one gesture are one step).
    void record(UndoStep step);

    // The pointer was released: an open step takes no more changes.
    void closeOpenStep();

    bool canUndo() const { return _done > 0; }
    bool canRedo() const { return _done < _steps.size(); }
    std::size_t size() const { return _steps.size(); }
    // The step that undo / redo would take next; null when there is none.
    const UndoStep* nextUndo() const;
    const UndoStep* nextRedo() const;

    // The history moves and the listener hears of it at once; the devices are set at once and
    // written later, and the task completes when every write and the store's changes are done.
    // A failure (a device that refused, a profile another program changed meanwhile, which
    // drops the step) is thrown there. Nothing to undo or redo: nothing happens.
    orrisk::Task<void> undo();
    orrisk::Task<void> redo();

    // The one listener (the main screen's notice); an empty function removes it.
    void setListener(Listener listener) { _listener = std::move(listener); }

    // The window's settings file and switcher give the access; empty functions take it away.
    void setProfileRules(ProfileRulesAccess access) { _rules = std::move(access); }
    bool hasProfileRules() const { return _rules.read && _rules.write; }
    // The access given, or without one the program settings file at its usual place.
    ProfileRulesAccess profileRules() const;

private:
    struct Entry {
        std::uint64_t serial;
        UndoStep step;
    };

    orrisk::Task<void> _step(bool forward);
    void _tell(Event event) const;
    void _drop(std::uint64_t serial);
    bool _joinOpenStep(UndoStep& step);

    std::deque<Entry> _steps;
    // Steps [0, _done) are done, [_done, size) undone and waiting for redo.
    std::size_t _done = 0;
    std::uint64_t _nextSerial = 1;
    Listener _listener;
    ProfileRulesAccess _rules;
};

}  // namespace veltrim
