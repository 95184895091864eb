#pragma once

#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace veltrim::ui {

/// Maps a value fraction in [0, 1] to a track fraction in [0, 1].
using ScaleTransform = std::function<double(double)>;

enum class SliderAxis { horizontal, vertical };

/// What a slider derives from its owner's properties; shared by painting and input handling.
struct SliderProperties {
    bool isVertical = false;
    /// Ascending for a horizontal slider, descending for a vertical one.
    std::vector<double> sortedValues;
    double min = 0;
    double max = 0;
    double range = 0;
    double currentValue = 0;
    ScaleTransform scaleTransform;
};

/// Sorts the values, finds the ends and clamps the initial value (it is not snapped to the list).
SliderProperties computeSliderProperties(SliderAxis axis, const std::vector<double>& values,
                                         std::optional<double> initialValue,
                                         const ScaleTransform& scaleTransform);

/// (value - min) / range; 0 when the range is empty.
double valueFraction(const SliderProperties& p, double value);

/// The thumb's fraction of the track, from the left (horizontal) or from the top (vertical).
double dxPercentageForValue(const SliderProperties& p, double value);

/// The list value that a thumb fraction selects: the same transform as dxPercentageForValue
/// (not its inverse), then the nearest element; on a tie the one first in sortedValues wins.
double computeCurrentValue(const SliderProperties& p, double dxPercentage);

/// The list value nearest to `value`; on a tie the one first in sortedValues wins.
double nearestSliderValue(const SliderProperties& p, double value);

/// The value `steps` list entries above (positive) or below (negative) `current`, which need not
/// be in the list; stops at the ends. Keyboard steps use it.
double steppedValue(const SliderProperties& p, double current, int steps);

/// Whether a label at this track fraction is drawn: on the track, or at most
/// kSliderLabelReach px beyond one of its ends. Labels further out (numbers outside the values'
/// range) would be drawn over whatever sits there, so they are left out.
bool sliderLabelOnTrack(double trackFraction, double length);
inline constexpr double kSliderLabelReach = 8;

/// ln(49 x + 1) / ln 50: spreads the low end of a wide range over more of the track.
double logScaleTransform(double x);
/// ln 50, computed once.
double log50();

/// The plain decimal text of a slider number ("800" for 800).
QString sliderNumberText(double value);

/// Room around the track that the thumb, the value text and the labels overhang into.
struct SliderMargins {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

/// Thickness of the track and fill bars, and the thumb's diameter.
inline constexpr double kSliderTrackThickness = 16;
inline constexpr double kSliderThumbSize = 24;
/// Assumed advance per character used to place the labels.
inline constexpr double kSliderCharWidth = 8;

SliderMargins sliderMargins(bool isVertical, bool showLabels, int longestLabelChars,
                            int longestValueChars);

/// The part of the margins that lies beyond the ends of the track, along the axis: the owner's
/// slot is the track's length, and these overhang it. Across the axis the slot includes the room.
SliderMargins sliderOverhang(const SliderMargins& margins, bool isVertical);

/// Geometry relative to the track's top-left corner; length is the track length.
QRectF sliderThumbRect(bool isVertical, double dxPercentage, double length);
QRectF sliderFillRect(bool isVertical, double dxPercentage, double length);
/// Top-left corner of a label's text box of the given character count and line height.
QPointF sliderLabelTopLeft(bool isVertical, double trackFraction, double length, int chars,
                           double lineHeight);
/// Top-left corner of the vertical slider's value text box.
QPointF sliderValueTextTopLeft(double length, double lineHeight);

}  // namespace veltrim::ui
