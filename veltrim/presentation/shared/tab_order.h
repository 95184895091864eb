#pragma once

#include <vector>

class QWidget;

namespace veltrim {

// The widgets under `root` (itself included) that Tab stops at, in the order their layouts place
// them; children outside any layout follow in the order they were made. Hidden widgets and what
// they hold are left out.
std::vector<QWidget*> tabStops(QWidget* root);

// Links `widgets` into their window's focus chain one after another. Widgets made since the window
// was built join the chain at its end (Qt's rule), so a screen that replaces parts of itself puts
// the order back after each rebuild.
void chainTabOrder(const std::vector<QWidget*>& widgets);

}  // namespace veltrim
