#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "domain/peripherals/peripheral.h"
#include "application/application_rules.h"
#include "domain/profile/profile.h"
#include "presentation/shared/clickable.h"

class QLabel;

namespace veltrim::ui {
class VTTextController;
class VTTextField;
}  // namespace veltrim::ui

namespace veltrim {

class ApplicationsPart;
class Button;

// Steps the editor's priority: up without limit, down while above 1.
class PriorityPicker : public QWidget {
    Q_OBJECT

public:
    PriorityPicker(std::int64_t initialPriority, std::function<void(std::int64_t)> onChanged,
                   QWidget* parent = nullptr);

    std::int64_t priority() const { return _priority; }
    bool canStepDown() const { return _priority > 1; }
    void stepUp();
    void stepDown();

    QWidget* upArrow() const { return _up; }
    QWidget* downArrow() const { return _down; }

private:
    void show();

    std::int64_t _priority;
    std::function<void(std::int64_t)> _onChanged;
    QLabel* _value;
    QWidget* _up;
    QWidget* _down;
};

// One tickable device of the editor; the whole row is one click target, ticked or unticked with
// Space (held, it toggles on).
class PeripheralRow : public Clickable {
    Q_OBJECT

public:
    PeripheralRow(std::shared_ptr<orrisk::Peripheral> peripheral, bool isSelected,
                  std::function<void(bool)> onChanged, QWidget* parent = nullptr);

    void setSelected(bool isSelected);
    bool isSelected() const { return _isSelected; }
    const std::shared_ptr<orrisk::Peripheral>& peripheral() const { return _peripheral; }

    QSize sizeHint() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    void addAccessibleState(QAccessible::State& state) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool isActivationKey(int key) const override;

private:
    std::shared_ptr<orrisk::Peripheral> _peripheral;
    bool _isSelected;
    std::function<void(bool)> _onChanged;
};

// Creates a profile (no `profile`) or edits one: name, priority and the devices it covers. "Save"
// stores it, "Delete" removes it; either reloads the profiles and closes the popup that holds
// the editor. Closing the popup otherwise discards what was entered.
class ProfileEditor : public QWidget {
    Q_OBJECT

public:
    explicit ProfileEditor(std::shared_ptr<orrisk::Profile> profile, QWidget* parent = nullptr);
    ~ProfileEditor() override;

    const std::shared_ptr<orrisk::Profile>& profile() const { return _profile; }
    std::int64_t priority() const { return _priority; }
    const std::vector<std::pair<std::shared_ptr<orrisk::Peripheral>, bool>>& selectedPeripherals()
        const {
        return _selectedPeripherals;
    }
    std::vector<std::string> _unSelectedPeripheralIds() const;

    ui::VTTextField* nameField() const { return _nameField; }
    const std::shared_ptr<ui::VTTextController>& nameController() const { return _nameController; }
    PriorityPicker* priorityPicker() const { return _picker; }
    const std::vector<PeripheralRow*>& rows() const { return _rows; }
    Button* saveButton() const { return _save; }
    // "Delete", or null for a new profile.
    QWidget* deleteButton() const { return _delete; }
    // "APPLICATIONS": the programs that bring this profile with them.
    ApplicationsPart* applicationsPart() const { return _applications; }

    void save();
    void remove();

    static constexpr int kWidth = 256;

private:
    void _setStateListener();
    void closePopup();

    std::shared_ptr<orrisk::Profile> _profile;
    std::shared_ptr<ui::VTTextController> _nameController;
    int _nameListener = 0;
    std::int64_t _priority = 0;
    std::vector<std::pair<std::shared_ptr<orrisk::Peripheral>, bool>> _selectedPeripherals;

    ui::VTTextField* _nameField = nullptr;
    PriorityPicker* _picker = nullptr;
    std::vector<PeripheralRow*> _rows;
    Button* _save = nullptr;
    QWidget* _delete = nullptr;
    ApplicationsPart* _applications = nullptr;
    std::vector<ApplicationRule> _storedRules;
};

}  // namespace veltrim
