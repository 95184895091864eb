#pragma once

namespace veltrim {

// Installs the screen-reader interfaces of the screens' painted widgets, beside the control
// kit's (which it installs too): every click target (Clickable) as its role says, with its
// accessible name, state and a press action; the window buttons named as they act; a chip's edit
// badge as a button child "Edit <name>"; the menus as lists. Once per process, after the
// QApplication exists.
void installScreenAccessibility();

}  // namespace veltrim
