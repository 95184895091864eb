// The kit's pure maths: slider transforms and snapping, gradient colours, capitalize and the
// floating panels' positions.

#include <QtTest>
#include <cmath>

#include "color_math.h"
#include "dropdown_math.h"
#include "overlay_math.h"
#include "slider_math.h"

using namespace veltrim::ui;

namespace {

std::vector<double> steps(double from, double to, double step) {
    std::vector<double> values;
    for (double v = from; v <= to; v += step) values.push_back(v);
    return values;
}

using Values = std::vector<double>;

}  // namespace

Q_DECLARE_METATYPE(Values)
Q_DECLARE_METATYPE(veltrim::ui::SliderAxis)

class MathTests : public QObject {
    Q_OBJECT

private slots:
    void sliderPress_data();
    void sliderPress();
    void logTransform_data();
    void logTransform();
    void initialValue_data();
    void initialValue();
    void singleValueHasNoRange();
    void thumbAndFillGeometry();
    void labelPositions();
    void positionFromColor_data();
    void positionFromColor();
    void colorFromPosition_data();
    void colorFromPosition();
    void capitalize_data();
    void capitalize();
    void colorPanelOpensLeftOfTheDot();
    void dropdownMenuKeepsSelectedRowOverButton();
    void dropdownMenuTallerThanTheWindowScrolls();
    void keyboardSteps_data();
    void keyboardSteps();
    void gradientKeyboardSteps();
    void popupPanelCentredAndClear();
    void wrapLayoutRows();
};

// A press at a fraction of the track: the value it selects and where the thumb is then drawn.
void MathTests::sliderPress_data() {
    QTest::addColumn<SliderAxis>("axis");
    QTest::addColumn<Values>("values");
    QTest::addColumn<bool>("logarithmic");
    QTest::addColumn<double>("pressFraction");
    QTest::addColumn<double>("expectedValue");
    QTest::addColumn<double>("expectedThumbFraction");

    const auto h = SliderAxis::horizontal;
    const auto v = SliderAxis::vertical;
    const Values dpi = steps(100, 26000, 100);
    QTest::newRow("40% of 125..1000 selects 500")
        << h << Values{125, 250, 500, 1000} << false << 0.4 << 500.0 << 375.0 / 875;
    QTest::newRow("horizontal tie takes the smaller")
        << h << Values{0, 10, 20} << false << 0.25 << 0.0 << 0.0;
    QTest::newRow("vertical tie takes the larger")
        << v << Values{0, 10, 20} << false << 0.25 << 20.0 << 0.0;
    QTest::newRow("vertical tie, lower pair")
        << v << Values{0, 10, 20} << false << 0.75 << 10.0 << 0.5;
    QTest::newRow("unsorted list")
        << h << Values{1000, 125, 500, 250} << false << 0.4 << 500.0 << 375.0 / 875;
    QTest::newRow("log top is 26000") << v << dpi << true << 0.0 << 26000.0 << 0.0;
    QTest::newRow("log bottom is 100") << v << dpi << true << 1.0 << 100.0 << 1.0;
    // 104 of 208 px: t = s(0.5) ~ 0.8279, raw ~ 4558 -> 4600, thumb centre ~ 88 px of 208.
    QTest::newRow("log 104 px of 208") << v << dpi << true << 0.5 << 4600.0 << 88.0 / 208;
    // 20.8 px: t = s(0.1) ~ 0.4537, raw ~ 14249 -> 14200, thumb centre ~ 31 px.
    QTest::newRow("log 20.8 px of 208") << v << dpi << true << 0.1 << 14200.0 << 31.0 / 208;
}

void MathTests::sliderPress() {
    QFETCH(SliderAxis, axis);
    QFETCH(Values, values);
    QFETCH(bool, logarithmic);
    QFETCH(double, pressFraction);
    QFETCH(double, expectedValue);
    QFETCH(double, expectedThumbFraction);

    SliderProperties p = computeSliderProperties(
        axis, values, std::nullopt, logarithmic ? ScaleTransform(logScaleTransform) : nullptr);
    p.currentValue = computeCurrentValue(p, pressFraction);
    QCOMPARE(p.currentValue, expectedValue);
    // Pixel figures of the examples are rounded to whole pixels of a 208 px track.
    QVERIFY2(std::abs(dxPercentageForValue(p, p.currentValue) - expectedThumbFraction) * 208 < 0.6,
             qPrintable(QString::number(dxPercentageForValue(p, p.currentValue) * 208)));
}

void MathTests::logTransform_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    QTest::newRow("0") << 0.0 << 0.0;
    QTest::newRow("0.1") << 0.1 << 0.4537;
    QTest::newRow("0.25") << 0.25 << 0.6605;
    QTest::newRow("0.5") << 0.5 << 0.8279;
    QTest::newRow("0.75") << 0.75 << 0.9282;
    QTest::newRow("0.9") << 0.9 << 0.9736;
    QTest::newRow("1") << 1.0 << 1.0;
}

void MathTests::logTransform() {
    QFETCH(double, x);
    QFETCH(double, expected);
    QVERIFY(std::abs(logScaleTransform(x) - expected) < 5e-5);
    QVERIFY(std::abs(log50() - 3.912023) < 1e-6);
}

void MathTests::initialValue_data() {
    QTest::addColumn<SliderAxis>("axis");
    QTest::addColumn<std::optional<double>>("initial");
    QTest::addColumn<double>("expectedValue");
    QTest::addColumn<double>("expectedThumbFraction");
    const auto h = SliderAxis::horizontal;
    const auto v = SliderAxis::vertical;
    QTest::newRow("above the largest shows the largest")
        << h << std::optional<double>(5000) << 1000.0 << 1.0;
    QTest::newRow("below the smallest shows the smallest")
        << h << std::optional<double>(0) << 100.0 << 0.0;
    QTest::newRow("absent shows the smallest") << h << std::optional<double>() << 100.0 << 0.0;
    QTest::newRow("absent, vertical: smallest at the bottom")
        << v << std::optional<double>() << 100.0 << 1.0;
    QTest::newRow("850 is shown where it lies")
        << h << std::optional<double>(850) << 850.0 << 750.0 / 900;
    QTest::newRow("850, vertical") << v << std::optional<double>(850) << 850.0 << 150.0 / 900;
}

void MathTests::initialValue() {
    QFETCH(SliderAxis, axis);
    QFETCH(std::optional<double>, initial);
    QFETCH(double, expectedValue);
    QFETCH(double, expectedThumbFraction);
    const SliderProperties p = computeSliderProperties(axis, steps(100, 1000, 100), initial, {});
    QCOMPARE(p.currentValue, expectedValue);
    QVERIFY(std::abs(dxPercentageForValue(p, p.currentValue) - expectedThumbFraction) < 1e-9);
}

void MathTests::singleValueHasNoRange() {
    // One distinct value would divide by a zero range; the slider must stay usable.
    const SliderProperties p = computeSliderProperties(SliderAxis::horizontal, {400, 400}, 400, {});
    QCOMPARE(dxPercentageForValue(p, p.currentValue), 0.0);
    QCOMPARE(computeCurrentValue(p, 0.7), 400.0);
    const SliderProperties empty = computeSliderProperties(SliderAxis::vertical, {}, 12, {});
    QCOMPARE(computeCurrentValue(empty, 0.3), 12.0);
    QVERIFY(std::isfinite(dxPercentageForValue(empty, 12)));
}

void MathTests::thumbAndFillGeometry() {
    QCOMPARE(sliderThumbRect(false, 0.5, 200), QRectF(88, -4, 24, 24));
    QCOMPARE(sliderThumbRect(true, 0.25, 200), QRectF(-4, 38, 24, 24));
    QCOMPARE(sliderFillRect(false, 0.5, 200), QRectF(0, 0, 100, 16));
    // Vertical fill rises from the bottom to the thumb.
    QCOMPARE(sliderFillRect(true, 0.25, 200), QRectF(0, 50, 16, 150));
}

void MathTests::labelPositions() {
    // Labels outside the values' range are left out unless they sit at an end of the track:
    // DPI 150..950 in steps of 100 with the label 1000 (3 px above the top of 208 px) and 2000.
    const SliderProperties dpi =
        computeSliderProperties(SliderAxis::vertical, steps(150, 1000, 100), {}, logScaleTransform);
    const auto fraction = [&](double n) { return logScaleTransform(valueFraction(dpi, n)); };
    QVERIFY(sliderLabelOnTrack(fraction(500), 208));
    QVERIFY(sliderLabelOnTrack(fraction(1000), 208));
    QVERIFY(!sliderLabelOnTrack(fraction(2000), 208));
    // Far below the smallest value: left out too.
    const SliderProperties high =
        computeSliderProperties(SliderAxis::vertical, steps(600, 26000, 100), {}, logScaleTransform);
    QVERIFY(!sliderLabelOnTrack(logScaleTransform(valueFraction(high, 100)), 208));

    // "500" at 3/7 of 350 px: centred on an assumed 8 px per character, bottom 20 px below.
    QCOMPARE(sliderLabelTopLeft(false, 3.0 / 7, 350, 3, 14), QPointF(150 - 12, 16 + 20 - 14));
    // Vertical: right of the track, bottom edge at the value's height above the bottom.
    QCOMPARE(sliderLabelTopLeft(true, 0.25, 200, 3, 14), QPointF(24, 150 - 14));
    QCOMPARE(sliderValueTextTopLeft(208, 14), QPointF(-8, 208 + 24 - 14));
}

void MathTests::positionFromColor_data() {
    QTest::addColumn<uint>("color");
    QTest::addColumn<int>("index");
    QTest::newRow("red") << uint(0xFFFF0000) << 2;
    QTest::newRow("accent") << uint(0xFFED2738) << 2;
    QTest::newRow("near black") << uint(0xFF102030) << 0;
    QTest::newRow("tie between black and maroon takes black") << uint(0xFF400000) << 0;
    QTest::newRow("grey") << uint(0xFF808080) << 13;
    QTest::newRow("alpha ignored") << uint(0x00FFFFFF) << 14;
}

void MathTests::positionFromColor() {
    QFETCH(uint, color);
    QFETCH(int, index);
    QCOMPARE(nearestGradientIndex(color), index);
    QCOMPARE(veltrim::ui::positionFromColor(color), index / 14.0);
}

void MathTests::colorFromPosition_data() {
    QTest::addColumn<double>("position");
    QTest::addColumn<uint>("color");
    QTest::newRow("0") << 0.0 << uint(0xFF000000);
    QTest::newRow("0.5") << 0.5 << uint(0xFF00FF80);
    QTest::newRow("1/28") << 1.0 / 28 << uint(0xFF400000);
    QTest::newRow("0.25 rounds 191.5 up") << 0.25 << uint(0xFFFFC000);
    QTest::newRow("0.75") << 0.75 << uint(0xFF4000FF);
    QTest::newRow("1") << 1.0 << uint(0xFFFFFFFF);
    QTest::newRow("palette place of red") << 2.0 / 14 << uint(0xFFFF0000);
}

void MathTests::colorFromPosition() {
    QFETCH(double, position);
    QFETCH(uint, color);
    QCOMPARE(QString::number(veltrim::ui::colorFromPosition(position), 16),
             QString::number(color, 16));
}

void MathTests::capitalize_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("solid") << "solid"
                           << "Solid";
    QTest::newRow("two_tone") << "two_tone"
                              << "Two Tone";
    QTest::newRow("RGB_wave") << "RGB_wave"
                              << "RGB Wave";
    QTest::newRow("rgb") << "rgb"
                         << "Rgb";
    QTest::newRow("a__b") << "a__b"
                          << "A  B";
    QTest::newRow("_x") << "_x"
                        << " X";
    QTest::newRow("single letter") << "a"
                                   << "A";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("pieces trimmed") << " a_ b"
                                    << "A B";
}

void MathTests::capitalize() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(veltrim::ui::capitalize(input), expected);
}

void MathTests::colorPanelOpensLeftOfTheDot() {
    const QRectF panel = colorPanelRect(QPointF(900, 300), 24);
    QCOMPARE(panel.top(), 296.0);
    QCOMPARE(panel.right(), 896.0);
    QCOMPARE(panel.width(), 112.0);
    QCOMPARE(1280 - panel.right(), 384.0);
}

void MathTests::dropdownMenuKeepsSelectedRowOverButton() {
    const QRectF window(0, 0, 800, 600);
    const QRectF button(100, 200, 256, 48);
    // Third item selected: its row lies over the button.
    const DropdownMenuPlacement menu = dropdownMenuPlacement(button, 4, 2, 48, 8, window);
    QCOMPARE(menu.rect.top() + 8 + 2 * 48, button.top());
    QCOMPARE(menu.rect.height(), 4 * 48 + 16.0);
    QCOMPARE(menu.rect.left(), button.left());
    QCOMPARE(menu.scroll, 0.0);
    // Near the top the menu moves down into the window.
    QCOMPARE(dropdownMenuPlacement(QRectF(100, 10, 256, 48), 4, 3, 48, 8, window).rect.top(), 0.0);
    QCOMPARE(dropdownMenuPlacement(QRectF(100, 580, 256, 48), 4, 0, 48, 8, window).rect.bottom(),
             600.0);
}

// 30 modes (1456 px of rows) in a 600 px window: the menu takes the window's height and scrolls
// so that the selected row still lies over the button; any row can be scrolled into view.
void MathTests::dropdownMenuTallerThanTheWindowScrolls() {
    const QRectF window(0, 0, 800, 600);
    const QRectF button(100, 276, 256, 48);
    const DropdownMenuPlacement menu = dropdownMenuPlacement(button, 30, 20, 48, 8, window);
    QCOMPARE(menu.rect, QRectF(100, 0, 256, 600));
    QCOMPARE(menu.maxScroll(), 30 * 48 + 16 - 600.0);
    QCOMPARE(menu.rect.top() + 8 + 20 * 48 - menu.scroll, button.top());
    // The last row comes into view with the padding below it; the first with the one above.
    QCOMPARE(dropdownScrollToShow(menu, menu.scroll, 29, 48, 8), menu.maxScroll());
    QCOMPARE(dropdownScrollToShow(menu, menu.scroll, 0, 48, 8), 0.0);
    // A row already in view does not move the rows.
    QCOMPARE(dropdownScrollToShow(menu, menu.scroll, 21, 48, 8), menu.scroll);
    // Selected near the end: scrolled as far as it goes, not past it.
    QCOMPARE(dropdownMenuPlacement(button, 30, 29, 48, 8, window).scroll, menu.maxScroll());
}

// Keyboard steps go to the next list value, also from a value between two of them.
void MathTests::keyboardSteps_data() {
    QTest::addColumn<SliderAxis>("axis");
    QTest::addColumn<double>("current");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("expected");
    const auto h = SliderAxis::horizontal;
    const auto v = SliderAxis::vertical;
    QTest::newRow("up one") << h << 300.0 << 1 << 400.0;
    QTest::newRow("down one, vertical") << v << 300.0 << -1 << 200.0;
    QTest::newRow("from between, up") << h << 850.0 << 1 << 900.0;
    QTest::newRow("from between, down") << v << 850.0 << -1 << 800.0;
    QTest::newRow("ten, stops at the end") << h << 700.0 << 10 << 1000.0;
    QTest::newRow("below the start stays") << v << 100.0 << -1 << 100.0;
}

void MathTests::keyboardSteps() {
    QFETCH(SliderAxis, axis);
    QFETCH(double, current);
    QFETCH(int, steps);
    QFETCH(double, expected);
    const SliderProperties p = computeSliderProperties(axis, ::steps(100, 1000, 100), current, {});
    QCOMPARE(steppedValue(p, current, steps), expected);
}

void MathTests::gradientKeyboardSteps() {
    QCOMPARE(steppedGradientPosition(2.0 / 14, 1), 3.0 / 14);
    // Between two colours' places a step lands on the next place in that direction.
    QCOMPARE(steppedGradientPosition(0.5 + 0.01, -1), 7.0 / 14);
    QCOMPARE(steppedGradientPosition(0.5 + 0.01, 1), 8.0 / 14);
    QCOMPARE(steppedGradientPosition(1, 1), 1.0);
    QCOMPARE(steppedGradientPosition(0, -1), 0.0);
}

void MathTests::popupPanelCentredAndClear() {
    const QRectF small = popupPanelRect(QSizeF(1400, 800), QSizeF(400, 300), 16, QSizeF(40, 24));
    QCOMPARE(small, QRectF(484, 234, 432, 332));
    // Taller than the window: clipped to the room left by the insets.
    const QRectF tall = popupPanelRect(QSizeF(1400, 800), QSizeF(400, 2000), 16, QSizeF(40, 24));
    QCOMPARE(tall.top(), 24.0);
    QCOMPARE(tall.bottom(), 776.0);
}

void MathTests::wrapLayoutRows() {
    // Three 28 px dots with 8 px gaps fit in the colour panel's 104 px; the fourth wraps.
    const WrapLayout layout = wrapLayout(4, 28, 8, 8, 104);
    QCOMPARE(layout.positions[2], QPointF(72, 0));
    QCOMPARE(layout.positions[3], QPointF(0, 36));
    QCOMPARE(layout.width, 100.0);
    QCOMPARE(layout.height, 64.0);
}

QTEST_APPLESS_MAIN(MathTests)
#include "veltrim_ui_math_tests.moc"
