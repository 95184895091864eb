#pragma once

#include <QColor>

namespace veltrim::ui::palette {

/// The screens' colours (0xAARRGGBB).
inline constexpr QRgb kAccent = 0xFFED2738;      // selection, buttons, slider fill, warnings
inline constexpr QRgb kBackground = 0xFF212427;  // window, idle menu rows, chips
inline constexpr QRgb kPanel = 0xFF313436;       // frosted panels, popup panel, idle icon boxes
inline constexpr QRgb kField = 0xFF4D5052;       // slider track, dropdown, colour panel, rings
inline constexpr QRgb kMuted = 0xFF70757B;       // secondary text, idle outlines
inline constexpr QRgb kWhite = 0xFFFFFFFF;

inline QColor color(QRgb argb) {
    return QColor::fromRgba(argb);
}

}  // namespace veltrim::ui::palette
