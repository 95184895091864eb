#pragma once

#include <QRectF>
#include <QString>

namespace veltrim::ui {

/// Display text of a raw option: "two_tone" -> "Two Tone", "RGB_wave" -> "RGB Wave".
/// Texts shorter than two characters are upper-cased whole.
QString capitalize(const QString& text);

/// Where the opened dropdown menu goes.
struct DropdownMenuPlacement {
    QRectF rect;               // the painted menu, in window coordinates
    double contentHeight = 0;  // every row plus the padding above and below
    double scroll = 0;         // how far the rows are scrolled up inside the menu
    double maxScroll() const;
};

/// The menu in window coordinates: the selected row lies over the button, the menu moved to
/// stay inside the window and, when it is taller than the window, cut to the window's height
/// and scrolled so that the selected row still lies over the button where it can.
DropdownMenuPlacement dropdownMenuPlacement(QRectF button, int itemCount, int selectedIndex,
                                            double itemHeight, double verticalPadding,
                                            QRectF window);

/// The scroll, changed as little as possible from `scroll`, that shows row `index` whole in the
/// placed menu (with the padding at either end when the row is the first or the last).
double dropdownScrollToShow(const DropdownMenuPlacement& placement, double scroll, int index,
                            double itemHeight, double verticalPadding);

}  // namespace veltrim::ui
