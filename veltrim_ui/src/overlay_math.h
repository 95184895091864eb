#pragma once

#include <QPointF>
#include <QRectF>

namespace veltrim::ui {

/// Width of the colour picker overlay's panel, its padding and its gap to the dot.
inline constexpr double kColorPanelWidth = 112;
inline constexpr double kColorPanelPadding = 4;
inline constexpr double kColorPanelGap = 4;

/// The colour panel in window coordinates for a dot whose top-left corner is at dotTopLeft:
/// top edge 4 px above the dot's, right edge 4 px left of the dot, so it opens to the left.
QRectF colorPanelRect(QPointF dotTopLeft, double panelHeight);

/// The popup's panel: content size plus padding, centred in the window and kept at least
/// `inset` clear of its edges.
QRectF popupPanelRect(QSizeF window, QSizeF content, double padding, QSizeF inset);

}  // namespace veltrim::ui
