/*
 * Formats option labels, and computes where the opened dropdown menu sits and how its rows scroll.
 * dropdownMenuPlacement chooses the menu rectangle and its first scroll. dropdownScrollToShow then
 * moves that scroll as the highlighted row changes, using the placement's height and
 * contentHeight.
 */
#include "dropdown_math.h"

#include <QStringList>
#include <algorithm>

namespace veltrim::ui {

QString capitalize(const QString& text) {
    // Empty and one-character texts skip splitting. Longer texts change only each piece's first
    // letter, so "RGB" stays upper case.
    if (text.size() < 2) return text.toUpper();
    QStringList pieces = text.split(QLatin1Char('_'));
    for (QString& piece : pieces) {
        piece = piece.trimmed();
        if (!piece.isEmpty()) piece[0] = piece[0].toUpper();
    }
    return pieces.join(QLatin1Char(' '));
}

double DropdownMenuPlacement::maxScroll() const {
    return std::max(0.0, contentHeight - rect.height());
}

DropdownMenuPlacement dropdownMenuPlacement(QRectF button, int itemCount, int selectedIndex,
                                            double itemHeight, double verticalPadding,
                                            QRectF window) {
    DropdownMenuPlacement placement;
    placement.contentHeight = itemCount * itemHeight + 2 * verticalPadding;
    const double height = std::min(placement.contentHeight, window.height());
    // An out-of-range selection, such as -1 or one past the end, is clamped to a real row.
    const int index = std::clamp(selectedIndex, 0, std::max(0, itemCount - 1));
    // Where the rows would start for the selected row to lie over the button.
    const double wanted =
        button.center().y() - itemHeight / 2 - index * itemHeight - verticalPadding;
    // Example: button centre at y 100, row height 40, padding 8, index 3 gives wanted = 100 - 20 -
    // 120 - 8 = -48. In a window starting at 0, top becomes 0, and a scroll of 48 brings row 3
    // back over the button if the content is tall enough.
    const double top = std::clamp(wanted, window.top(), window.bottom() - height);
    placement.rect = QRectF(button.left(), top, button.width(), height);
    placement.scroll = std::clamp(top - wanted, 0.0, placement.maxScroll());
    return placement;
}

double dropdownScrollToShow(const DropdownMenuPlacement& placement, double scroll, int index,
                            double itemHeight, double verticalPadding) {
    const double rowTop = verticalPadding + index * itemHeight;
    const double view = placement.rect.height();
    double next = scroll;
    if (rowTop < next) next = rowTop;
    if (rowTop + itemHeight > next + view) next = rowTop + itemHeight - view;
    // The padding above the first row and below the last comes along at the ends.
    if (index <= 0) next = 0;
    // When the row is the last, scrolling to the end also shows the padding below it.
    if (rowTop + itemHeight + verticalPadding >= placement.contentHeight) next = placement.maxScroll();
    return std::clamp(next, 0.0, placement.maxScroll());
}

}  // namespace veltrim::ui
