#pragma once

#include "presentation/shared/clickable.h"

namespace veltrim {

class FrontSwitchSetup;

// "Keep this profile" in the profiles panel: a lock and the words; on, both in the accent
// colour and the program in front switches no profile until it is released. A check box for
// screen readers; Space, Return and Enter switch it.
class KeepProfileToggle : public Clickable {
    Q_OBJECT

public:
    KeepProfileToggle(FrontSwitchSetup* setup, QWidget* parent = nullptr);

    bool isOn() const { return _on; }
    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    void addAccessibleState(QAccessible::State& state) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showState(bool on);

    FrontSwitchSetup* _setup;
    bool _on = false;
};

}  // namespace veltrim
