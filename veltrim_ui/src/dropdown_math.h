#pragma once

#include <QRectF>
#include <QString>

namespace veltrim::ui {

/// Display text of a raw option: "two_tone" -> "Two Tone", "RGB_wave" -> "RGB Wave".
/// Texts shorter than two characters are upper-cased whole.
QString capitalize(const QString& text);

/// The opened dropdown menu in window coordinates: the selected row lies over the button,
/// moved (and if needed shortened) to stay inside the window.
QRectF dropdownMenuRect(QRectF button, int itemCount, int selectedIndex, double itemHeight,
                        double verticalPadding, QRectF window);

}  // namespace veltrim::ui
