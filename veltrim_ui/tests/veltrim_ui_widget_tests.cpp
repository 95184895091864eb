// The kit's controls on real widgets, offscreen: what each reports, when, and how often.

#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <memory>

#include "accessibility.h"
#include "color_box.h"
#include "color_math.h"
#include "fonts.h"
#include "key_burst.h"
#include "overlay_layer.h"
#include "palette.h"
#include "pointer_input.h"
#include "vt_checkbox.h"
#include "vt_color_picker_overlay.h"
#include "vt_continuous_color_picker.h"
#include "vt_discrete_color_picker.h"
#include "vt_dropdown.h"
#include "vt_log_slider.h"
#include "vt_popup.h"
#include "vt_slider.h"
#include "vt_text_controller.h"
#include "vt_text_field.h"

using namespace veltrim::ui;

namespace {

// Collects from, from + step, and so on up to `to`, which is included when the running sum lands
// on it exactly. With the whole-number steps used here the sums are exact: steps(0, 100, 10) gives
// the 11 values 0, 10, ..., 100, and steps(100, 26000, 100) gives 260 values.
std::vector<double> steps(double from, double to, double step) {
    std::vector<double> values;
    for (double v = from; v <= to; v += step) values.push_back(v);
    return values;
}

using veltrim::testing::drag;
using veltrim::testing::sendKey;
using veltrim::testing::sendMouse;
using veltrim::testing::tap;
using veltrim::testing::tapWindowAt;

// A key pressed and released on whatever has the keyboard focus.
void pressKey(Qt::Key key) {
    // A false result from the shared helper fails the running test. QVERIFY returns only from this
    // helper, so the caller's next line still runs.
    QVERIFY(veltrim::testing::pressKey(key));
}

// Renders the whole widget, children included, into an image on every call. It then reads the
// pixel at the point rounded to whole pixels, so the result is the colour the widget really
// paints.
QRgb pixel(QWidget* widget, QPointF local) {
    return widget->grab().toImage().pixel(local.toPoint());
}

// A window in which the controls live, shown offscreen.
struct Window {
    // The expectations below are computed against 1280 x 720: a popup centred on QRect(0, 0, 1280,
    // 720), a dropdown menu cut at 720 px, and a popup capped at 720 minus its insets.
    Window() {
        widget.resize(1280, 720);
        widget.show();
        // Waiting for exposure before any event is sent means grabs and mapped pointer positions
        // work on a window that is laid out and painted.
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }
    // For the keyboard: focus counts only in the active window.
    void activate() {
        widget.activateWindow();
        // Activation can arrive after activateWindow returns. Waiting for it keeps later
        // QApplication::focusWidget checks from reading a focus the window does not yet hold.
        QVERIFY(QTest::qWaitForWindowActive(&widget));
    }
    // This is the only member, so it exists before the constructor body resizes and shows it.
    // Controls the tests create with it as parent are deleted with it.
    QWidget widget;
};

// A slider given a slot of `length` px along its axis: its track.
template <typename Slider>
Slider* makeSlider(QWidget* parent, SliderAxis axis, std::vector<double> values, double length,
                   std::optional<double> initial) {
    // The slider is a child of the window, placed at (40, 40). Across its axis it takes its own
    // size hint; along it, `length` truncated to int, which the pixel examples treat as the track
    // length.
    auto* slider = new Slider(axis, parent);
    slider->setValues(std::move(values));
    // An empty optional, passed as {} by sliderPress, leaves the slider without an initial value.
    // The "outside the track" row shows such a slider reporting 125, its first value.
    slider->setInitialValue(initial);
    const QSize hint = slider->sizeHint();
    slider->setGeometry(
        QRect(QPoint(40, 40), axis == SliderAxis::horizontal ? QSize(int(length), hint.height())
                                                             : QSize(hint.width(), int(length))));
    slider->show();
    return slider;
}

// Keeps every onChanged and onChangeEnd value in call order, so a test can compare whole
// sequences. For example, a drag gives changed {20, 40, 60, 60} and ended {60}.
struct Reports {
    QList<double> changed;
    QList<double> ended;
    void attach(VTSlider* slider) {
        // Both lambdas capture `this`, so a Reports object has to stay alive for as long as the
        // slider can still call back.
        slider->setOnChanged([this](double v) { changed << v; });
        slider->setOnChangeEnd([this](double v) { ended << v; });
    }
};

// `along` is measured from the track's left end (horizontal) or top end (vertical), on the track's
// centre line. On a vertical slider along = 0 is therefore the top, where the log rows expect the
// largest value, 26000.
QPointF trackPoint(VTSlider* slider, double along) {
    const QRectF track = slider->trackRect();
    return slider->axis() == SliderAxis::horizontal
               ? QPointF(track.left() + along, track.center().y())
               : QPointF(track.center().x(), track.top() + along);
}

// A point `delta` px further along the slider's axis.
QPointF alongAxis(VTSlider* slider, QPointF p, double delta) {
    // A positive delta goes right or down. On a vertical slider, down lowers the value, as the
    // vertical row of sliderDragWithoutPressStartsFromThumb shows (60 to 50).
    return slider->axis() == SliderAxis::horizontal ? p + QPointF(delta, 0) : p + QPointF(0, delta);
}

}  // namespace

// Registers the enum with the meta-type system, so QTest::addColumn<SliderAxis> and QFETCH can
// store it in data rows and read it back.
Q_DECLARE_METATYPE(veltrim::ui::SliderAxis)

class WidgetTests : public QObject {
    Q_OBJECT

private slots:
    // initTestCase runs once before every other slot. Each slot with a _data twin runs once per
    // row that twin adds, reported under the row's name.
    void initTestCase();
    void fontsResolveUnderTheStyleNames();

    void sliderPress_data();
    void sliderPress();
    void sliderHeldPressReportsAtTheDeadlineOnce();
    void sliderDragReportsEachUpdateAndEndsOnce();
    void sliderDragPastTheEndStopsAndComesBack();
    void sliderDragWithoutPressStartsFromThumb_data();
    void sliderDragWithoutPressStartsFromThumb();
    void sliderDragAcrossTheAxisDoesNothing_data();
    void sliderDragAcrossTheAxisDoesNothing();
    void sliderRebuildKeepsDragOrigin();
    void sliderFillReachesTheThumb_data();
    void sliderFillReachesTheThumb();
    void sliderTrackIsTheSlotItsLayoutGives_data();
    void sliderTrackIsTheSlotItsLayoutGives();
    void sliderWithoutValuesShowsTheOwnersValue();
    void sliderKeyBurstEndsInOneChangeEnd_data();
    void sliderKeyBurstEndsInOneChangeEnd();

    void discretePickerMarksAndReportsTap();
    void continuousPickerPressAndDrag();
    void continuousPickerThumbShowsExactColour();
    void continuousPickerIgnoresPressesBesideTheBar();

    void overlayOpensAndClosesAfterChoice_data();
    void overlayOpensAndClosesAfterChoice();
    void overlayClosesWithoutReportOnOutsideTap_data();
    void overlayClosesWithoutReportOnOutsideTap();
    void overlayPanelGoesWithItsDot();
    void overlayByKeyboard_data();
    void overlayByKeyboard();

    void dropdownReportsChosenItem_data();
    void dropdownReportsChosenItem();
    void dropdownKeepsStateAcrossRebuildUnlessRekeyed();
    void dropdownClosesWithoutReportOnOutsideTap();
    void dropdownMenuTallerThanTheWindowReachesEveryItem_data();
    void dropdownMenuTallerThanTheWindowReachesEveryItem();
    void dropdownAndCheckboxByKeyboard();

    void checkboxTogglesAndFollowsOwner();

    void textFieldNotifiesHolderPerChange();
    void textFieldOutlineFollowsFocus();

    void popupClosesOnBackdropOnly();
    void popupBlocksTheScreenBelow();
    void popupScrollsTallContent();
    void popupGrowsWithItsContent();

    void accessibleControlsShowRoleNameValueAndAct();
};

void WidgetTests::initTestCase() {
    // The font directory comes from a build-time macro. A failure here stops the whole run, since
    // a failed check in initTestCase skips every test slot.
    QVERIFY(loadFonts(QStringLiteral(VELTRIM_FONTS_SOURCE_DIR)));
}

void WidgetTests::fontsResolveUnderTheStyleNames() {
    // Title and body fonts must resolve to the exact family names. Section-title and menu-label
    // fonts are checked only by prefix, so a longer family name starting with the same words also
    // passes.
    QCOMPARE(QFontInfo(titleFont()).family(), QStringLiteral("Montserrat"));
    QVERIFY(QFontInfo(sectionTitleFont()).family().startsWith(QStringLiteral("Montserrat")));
    QCOMPARE(QFontInfo(bodyFont()).family(), QStringLiteral("Source Sans Pro"));
    QVERIFY(QFontInfo(menuLabelFont()).family().startsWith(QStringLiteral("Source Sans Pro")));
    // Other code may ask for the families by the styles' names.
    QFont byStyleName(QStringLiteral("SourceSansPro"));
    // Asked for at 14 px, the size the body font is checked at just below.
    byStyleName.setPixelSize(14);
    QCOMPARE(QFontInfo(byStyleName).family(), QStringLiteral("Source Sans Pro"));
    QCOMPARE(QFontInfo(bodyFont()).pixelSize(), 14);
    QCOMPARE(QFontInfo(titleFont()).pixelSize(), 20);
    // The title is checked at 20 px and bold. The weight is compared as int because
    // QFontInfo::weight returns an int.
    QCOMPARE(QFontInfo(titleFont()).weight(), int(QFont::Bold));
}

// A press calls onChanged then onChangeEnd once each, with the snapped value, and the thumb
// jumps to that value.
void WidgetTests::sliderPress_data() {
    // The columns are: axis, linear or log, track length in px, press position along the track,
    // expected snapped value, and expected thumb centre in px from the track start. The thumb
    // centre is where the snapped value sits, not where the press landed: 104 px down the 208 px
    // log slider selects 4600 but is drawn at 88 px, and 20.8 px (10 %) selects 14200, drawn at 31
    // px.
    QTest::addColumn<SliderAxis>("axis");
    QTest::addColumn<bool>("logarithmic");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("pressAt");
    QTest::addColumn<double>("expected");
    QTest::addColumn<double>("thumbCentre");
    const auto h = SliderAxis::horizontal;
    const auto v = SliderAxis::vertical;
    // 140 px is 40 % of 350 px. Among the four values 125, 250, 500 and 1000, that press selects
    // 500, whose thumb centre the row puts at 150 px.
    QTest::newRow("40% of 350 px selects 500") << h << false << 350.0 << 140.0 << 500.0 << 150.0;
    // On the vertical log slider the top end (0 px) gives the largest value, 26000, and the bottom
    // end (208 px) gives the smallest, 100.
    QTest::newRow("log top") << v << true << 208.0 << 0.0 << 26000.0 << 0.0;
    QTest::newRow("log bottom") << v << true << 208.0 << 208.0 << 100.0 << 208.0;
    QTest::newRow("log 104 px") << v << true << 208.0 << 104.0 << 4600.0 << 88.0;
    QTest::newRow("log 20.8 px") << v << true << 208.0 << 20.8 << 14200.0 << 31.0;
    // A press 6 px before the track chooses nothing new and reports the current value. With no
    // initial value that is 125, and the thumb stays at 0 px.
    QTest::newRow("outside the track reports the old value")
        << h << false << 350.0 << -6.0 << 125.0 << 0.0;
}

void WidgetTests::sliderPress() {
    QFETCH(SliderAxis, axis);
    QFETCH(bool, logarithmic);
    QFETCH(double, length);
    QFETCH(double, pressAt);
    QFETCH(double, expected);
    QFETCH(double, thumbCentre);
    Window window;
    // Log rows use the 260 values from 100 to 26000 in steps of 100; linear rows use the four
    // values 125 to 1000.
    VTSlider* slider =
        logarithmic
            ? makeSlider<VTLogSlider>(&window.widget, axis, steps(100, 26000, 100), length, {})
            : makeSlider<VTSlider>(&window.widget, axis, {125, 250, 500, 1000}, length, {});
    Reports reports;
    reports.attach(slider);
    // One tap must give exactly one onChanged and one onChangeEnd, both carrying the snapped
    // value, which currentValue then returns too.
    tap(slider, trackPoint(slider, pressAt));
    QCOMPARE(reports.changed, QList<double>{expected});
    QCOMPARE(reports.ended, QList<double>{expected});
    QCOMPARE(slider->currentValue(), expected);
    // dxPercentage is the thumb's fraction of the track; multiplied by the length it gives pixels.
    // The result must be within 0.6 px of the row's thumbCentre, and on failure the message prints
    // the measured pixels.
    QVERIFY2(std::abs(slider->dxPercentage() * length - thumbCentre) < 0.6,
             qPrintable(QString::number(slider->dxPercentage() * length)));
}

// A pointer held still reports its press at the deadline, not again on release; a drag that
// follows reports as a drag.
void WidgetTests::sliderHeldPressReportsAtTheDeadlineOnce() {
    Window window;
    // Here 11 values from 0 to 100 in steps of 10 lie on a 100 px track, so 10 px is one step and
    // 50 px selects 50.
    auto* slider = makeSlider<VTSlider>(&window.widget, SliderAxis::horizontal, steps(0, 100, 10),
                                        100, 0.0);
    // The slider must show the pointing-hand cursor, checked before any input.
    QCOMPARE(slider->cursor().shape(), Qt::PointingHandCursor);
    Reports reports;
    reports.attach(slider);
    const QPointF at = trackPoint(slider, 50);
    // Only a press is sent, so nothing has ended yet. QTRY_COMPARE then runs the event loop until
    // the held press reports 50; that one report reaches both onChanged and onChangeEnd.
    sendMouse(slider, QEvent::MouseButtonPress, at);
    QVERIFY(reports.ended.isEmpty());
    QTRY_COMPARE(reports.ended, QList<double>{50});
    QCOMPARE(reports.changed, QList<double>{50});
    // Moving 20 px further selects 70. The release adds a second 70 to onChanged and one 70 to
    // onChangeEnd, while the earlier press is not reported again.
    sendMouse(slider, QEvent::MouseMove, at + QPointF(20, 0));
    sendMouse(slider, QEvent::MouseButtonRelease, at + QPointF(20, 0));
    QCOMPARE(reports.changed, (QList<double>{50, 70, 70}));
    QCOMPARE(reports.ended, (QList<double>{50, 70}));
}

void WidgetTests::sliderDragReportsEachUpdateAndEndsOnce() {
    Window window;
    // The slider starts on its thumb at value 0, with 10 px per step of 10.
    auto* slider =
        makeSlider<VTSlider>(&window.widget, SliderAxis::horizontal, steps(0, 100, 10), 100, 0.0);
    Reports reports;
    reports.attach(slider);
    const QPointF start = trackPoint(slider, 0);
    // The press on the thumb reports nothing of its own, since changed starts at 20. Each move
    // reports its value, and the release repeats the last one (60) to onChanged before the single
    // onChangeEnd.
    drag(slider, start, {start + QPointF(20, 0), start + QPointF(40, 0), start + QPointF(60, 0)});
    QCOMPARE(reports.changed, (QList<double>{20, 40, 60, 60}));
    QCOMPARE(reports.ended, QList<double>{60});
}

void WidgetTests::sliderDragPastTheEndStopsAndComesBack() {
    Window window;
    auto* slider =
        makeSlider<VTSlider>(&window.widget, SliderAxis::horizontal, steps(0, 100, 1), 100, 80.0);
    Reports reports;
    reports.attach(slider);
    const QPointF start = trackPoint(slider, 80);
    // +12 to 92, +20 past the end (dropped), then 10 back: the thumb moves back at once.
    drag(slider, start, {start + QPointF(12, 0), start + QPointF(32, 0), start + QPointF(22, 0)});
    // Worked through: 80 + 12 = 92. The +20 step would reach 112, so it is dropped and reports 92
    // again. The -10 step then goes from 92 to 82, not from the end (100 to 90). The release
    // repeats 82.
    QCOMPARE(reports.changed, (QList<double>{92, 92, 82, 82}));
    QCOMPARE(reports.ended, QList<double>{82});
}

void WidgetTests::sliderDragWithoutPressStartsFromThumb_data() {
    QTest::addColumn<SliderAxis>("axis");
    QTest::addColumn<double>("expected");
    // Horizontal: 60 + 10 = 70.
    QTest::newRow("horizontal") << SliderAxis::horizontal << 70.0;
    // Down the track is towards smaller values.
    QTest::newRow("vertical") << SliderAxis::vertical << 50.0;
}

void WidgetTests::sliderDragWithoutPressStartsFromThumb() {
    QFETCH(SliderAxis, axis);
    QFETCH(double, expected);
    Window window;
    auto* slider = makeSlider<VTSlider>(&window.widget, axis, steps(0, 100, 1), 100, 60.0);
    Reports reports;
    reports.attach(slider);
    // The pointer goes down far from the thumb and moves 10 px along the axis.
    const QPointF start = trackPoint(slider, 5);
    // The press at 5 px is far from the thumb at 60 px. Only the 10 px of travel counts, one value
    // per pixel on this track, so the end is 60 plus or minus 10 and not a value near 5.
    drag(slider, start, {alongAxis(slider, start, 10)});
    QCOMPARE(reports.ended, QList<double>{expected});
}

void WidgetTests::sliderDragAcrossTheAxisDoesNothing_data() {
    QTest::addColumn<SliderAxis>("axis");
    QTest::newRow("horizontal") << SliderAxis::horizontal;
    QTest::newRow("vertical") << SliderAxis::vertical;
}

void WidgetTests::sliderDragAcrossTheAxisDoesNothing() {
    QFETCH(SliderAxis, axis);
    Window window;
    auto* slider = makeSlider<VTSlider>(&window.widget, axis, steps(0, 100, 1), 100, 30.0);
    Reports reports;
    reports.attach(slider);
    const QPointF start = trackPoint(slider, 50);
    // The drag moves 3 px along the axis against 30 px across; the halfway point sends only 1.5 px
    // along.
    const QPointF across = axis == SliderAxis::horizontal ? QPointF(3, 30) : QPointF(30, 3);
    drag(slider, start, {start + across / 2, start + across});
    // Neither list gains an entry and the value stays 30, even though the pointer did move 3 px
    // along the axis.
    QVERIFY(reports.changed.isEmpty());
    QVERIFY(reports.ended.isEmpty());
    QCOMPARE(slider->currentValue(), 30.0);
}

// After the first drag, later drags continue from where the pointer left _dx, even when the
// owner has moved the thumb in between.
void WidgetTests::sliderRebuildKeepsDragOrigin() {
    Window window;
    auto* slider =
        makeSlider<VTSlider>(&window.widget, SliderAxis::horizontal, steps(0, 100, 1), 100, 20.0);
    Reports reports;
    reports.attach(slider);
    const QPointF start = trackPoint(slider, 20);
    // A 10 px drag from the thumb at 20 ends at 30.
    drag(slider, start, {start + QPointF(10, 0)});
    QCOMPARE(reports.ended.last(), 30.0);
    // setInitialValue stands for the owner rebuilding with a new value: the thumb goes to 80 and
    // nothing is reported.
    slider->setInitialValue(80);
    QCOMPARE(slider->currentValue(), 80.0);
    QCOMPARE(reports.ended.size(), 1);  // a rebuild reports nothing
    // The second drag starts from the same pointer position and ends at 40 (30 + 10), not at 80 +
    // 10 = 90.
    drag(slider, start, {start + QPointF(10, 0)});
    QCOMPARE(reports.ended.last(), 40.0);
}

void WidgetTests::sliderFillReachesTheThumb_data() {
    QTest::addColumn<SliderAxis>("axis");
    QTest::newRow("horizontal fills from the left") << SliderAxis::horizontal;
    QTest::newRow("vertical fills from the bottom") << SliderAxis::vertical;
}

void WidgetTests::sliderFillReachesTheThumb() {
    QFETCH(SliderAxis, axis);
    Window window;
    // 101 values on a 200 px track, set to 50.
    auto* slider = makeSlider<VTSlider>(&window.widget, axis, steps(0, 100, 1), 200, 50.0);
    const bool vertical = axis == SliderAxis::vertical;
    // 50 is at 100 px on a 200 px track; the thumb covers 88..112.
    const double filledSide = vertical ? 160 : 40;
    const double emptySide = vertical ? 40 : 160;
    const QImage image = slider->grab().toImage();
    QCOMPARE(QColor(image.pixel(trackPoint(slider, filledSide).toPoint())),
             palette::color(palette::kAccent));
    QCOMPARE(QColor(image.pixel(trackPoint(slider, emptySide).toPoint())),
             palette::color(palette::kField));
    // The thumb's centre at 100 px must be painted in the accent colour as well.
    QCOMPARE(QColor(image.pixel(trackPoint(slider, 100).toPoint())),
             palette::color(palette::kAccent));
}

// The track is exactly the space a layout gives the slider along its axis, so the pixel examples
// hold inside a screen: 40 % of a 296 px column selects 500; 104 px down a 208 px log slider
// selects 4600.
void WidgetTests::sliderTrackIsTheSlotItsLayoutGives_data() {
    QTest::addColumn<SliderAxis>("axis");
    QTest::addColumn<int>("length");
    QTest::addColumn<double>("pressAt");
    QTest::addColumn<double>("expected");
    // 0.4 x 296 = 118.4 px. This horizontal slider has its labels shown, and the press must still
    // select 500.
    QTest::newRow("horizontal in a 296 px column")
        << SliderAxis::horizontal << 296 << 0.4 * 296 << 500.0;
    QTest::newRow("vertical log slider in a 208 px row")
        << SliderAxis::vertical << 208 << 104.0 << 4600.0;
}

void WidgetTests::sliderTrackIsTheSlotItsLayoutGives() {
    QFETCH(SliderAxis, axis);
    QFETCH(int, length);
    QFETCH(double, pressAt);
    QFETCH(double, expected);
    Window window;
    const bool horizontal = axis == SliderAxis::horizontal;
    auto* column = new QWidget(&window.widget);
    VTSlider* slider = nullptr;
    QBoxLayout* layout = nullptr;
    if (horizontal) {
        // Created without a parent; addWidget reparents it into the column, which then owns it.
        slider = new VTSlider(axis);
        slider->setValues({125, 250, 500, 1000});
        slider->setShowLabels(true);
        layout = new QVBoxLayout(column);
        column->setGeometry(64, 100, length, 200);
    } else {
        slider = new VTLogSlider(axis);
        slider->setValues(steps(100, 26000, 100));
        layout = new QHBoxLayout(column);
        column->setGeometry(64, 100, 200, length);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slider, 0, horizontal ? Qt::AlignTop : Qt::AlignLeft);
    column->show();
    // Lets the layout apply its geometry before trackRect is read.
    QCoreApplication::processEvents();

    // trackRect is in slider coordinates; shifting it by the slider's offset inside the column
    // gives column coordinates. There the track must start at 0 and span exactly `length`, so
    // labels and thumb take no room along the axis.
    const QRectF track = slider->trackRect().translated(slider->mapTo(column, QPoint(0, 0)));
    QCOMPARE(horizontal ? track.width() : track.height(), double(length));
    QCOMPARE(horizontal ? track.left() : track.top(), 0.0);
    Reports reports;
    reports.attach(slider);
    tap(slider, trackPoint(slider, pressAt));
    QCOMPARE(reports.ended, QList<double>{expected});
}

// A device that reports no usable range (DPI max below min) leaves a slider without values: it
// shows and reports whatever the owner passes, and follows the owner's next value.
void WidgetTests::sliderWithoutValuesShowsTheOwnersValue() {
    Window window;
    // No values, with an initial value of 12.
    auto* slider = makeSlider<VTSlider>(&window.widget, SliderAxis::vertical, {}, 208, 12.0);
    QCOMPARE(slider->currentValue(), 12.0);
    slider->setInitialValue(30);
    QCOMPARE(slider->currentValue(), 30.0);
    Reports reports;
    reports.attach(slider);
    // A tap 50 px down the 208 px track reports 30, the owner's value, since there is nothing to
    // snap to.
    tap(slider, trackPoint(slider, 50));
    QCOMPARE(reports.ended, QList<double>{30});
}

// Keys step like a drag: each step reports onChanged, and the burst ends with one onChangeEnd
// once the key is up, whether it was held (auto-repeat) or pressed again and again.
void WidgetTests::sliderKeyBurstEndsInOneChangeEnd_data() {
    QTest::addColumn<bool>("held");
    QTest::newRow("pressed three times") << false;
    QTest::newRow("held for three steps") << true;
}

void WidgetTests::sliderKeyBurstEndsInOneChangeEnd() {
    QFETCH(bool, held);
    Window window;
    // Ten values from 100 to 1000 in steps of 100, starting at 300, so each Up adds 100: 400, 500,
    // 600.
    auto* slider = makeSlider<VTSlider>(&window.widget, SliderAxis::vertical, steps(100, 1000, 100),
                                        200, 300.0);
    // StrongFocus lets the slider take the keyboard by Tab or by click.
    QCOMPARE(slider->focusPolicy(), Qt::StrongFocus);
    Reports reports;
    reports.attach(slider);
    for (int i = 0; i < 3; ++i) {
        // When held, the first press is a plain press and the next two carry the auto-repeat flag.
        // When not held, each press gets its own plain release.
        const bool repeat = held && i > 0;
        sendKey(slider, QEvent::KeyPress, Qt::Key_Up, repeat);
        if (!held) sendKey(slider, QEvent::KeyRelease, Qt::Key_Up);
        // X11 sends a release before each repeated press of a held key.
        if (held && i < 2) sendKey(slider, QEvent::KeyRelease, Qt::Key_Up, true);
    }
    QCOMPARE(reports.changed, (QList<double>{400, 500, 600}));
    if (held) {
        // Waiting twice the settle time while the key is still held gives no end. Only then is the
        // last plain release sent.
        QTest::qWait(KeyBurst::kSettleMs * 2);
        QVERIFY(reports.ended.isEmpty());  // still held
        sendKey(slider, QEvent::KeyRelease, Qt::Key_Up);
    }
    // Right after the final release nothing has ended yet. The end comes after the settle delay,
    // which QTRY_COMPARE waits for.
    QVERIFY(reports.ended.isEmpty());
    QTRY_COMPARE(reports.ended, QList<double>{600});
    // A second wait of the same length shows the burst ends exactly once.
    QTest::qWait(KeyBurst::kSettleMs * 2);
    QCOMPARE(reports.ended, QList<double>{600});

    // Home and End go to the ends.
    sendKey(slider, QEvent::KeyPress, Qt::Key_End);
    // End is pressed and never released, then Home. Each jumps straight to its end of the values:
    // 1000, then 100.
    QCOMPARE(slider->currentValue(), 1000.0);
    sendKey(slider, QEvent::KeyPress, Qt::Key_Home);
    QCOMPARE(slider->currentValue(), 100.0);
    sendKey(slider, QEvent::KeyRelease, Qt::Key_Home);
    // After Home is released, a second end report arrives, and it must carry 100, the value the
    // keys finished on.
    QTRY_COMPARE(reports.ended.size(), 2);
    QCOMPARE(reports.ended.last(), 100.0);
}

void WidgetTests::discretePickerMarksAndReportsTap() {
    Window window;
    const std::vector<QRgb> colors = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    // Three opaque colours are given, with no selection from the owner.
    auto* picker = new VTDiscreteColorPicker(colors, std::nullopt, &window.widget);
    picker->resize(200, 40);
    picker->show();
    QList<QRgb> reported;
    picker->setOnSelect([&](QRgb c) { reported << c; });
    // Without a selection the first colour is marked.
    QCOMPARE(picker->selectedColor(), colors[0]);
    QVERIFY(picker->boxes()[0]->isSelected());

    // (14, 14) lies inside the third box. The tap reports that colour once and moves the mark to
    // it.
    tap(picker->boxes()[2], QPointF(14, 14));
    QCOMPARE(reported, QList<QRgb>{colors[2]});
    QVERIFY(picker->boxes()[2]->isSelected());
    QVERIFY(!picker->boxes()[0]->isSelected());

    // The owner rebuilds with the same (absent) selection: the user's mark stays.
    picker->setSelectedColor(std::nullopt);
    QCOMPARE(picker->selectedColor(), colors[2]);
    // A changed selection from the owner moves it.
    picker->setSelectedColor(colors[1]);
    QVERIFY(picker->boxes()[1]->isSelected());
    QVERIFY(!picker->boxes()[2]->isSelected());
    // Neither owner call reached onSelect: the list still holds only the tap's report.
    QCOMPARE(reported.size(), 1);
}

void WidgetTests::continuousPickerPressAndDrag() {
    Window window;
    // The picker starts at red.
    auto* picker = new VTContinuousColorPicker(0xFFFF0000, &window.widget);
    picker->resize(140, picker->sizeHint().height());
    picker->show();
    QList<QRgb> reported;
    picker->setOnSelect([&](QRgb c) { reported << c; });
    const QRectF bar = picker->barRect();
    // Positions come in fourteenths of the bar, 15 places from 0 to 14. Red sits at 2/14, and on
    // the 140 px bar each place is 10 px wide.
    QCOMPARE(picker->position(), 2.0 / 14);

    // A drag that starts far from the thumb moves it by the pointer's travel (one colour, 10 px)
    // and reports only at its end.
    const QPointF start(bar.left() + 100, bar.center().y());
    sendMouse(picker, QEvent::MouseButtonPress, start);
    sendMouse(picker, QEvent::MouseMove, start + QPointF(10, 0));
    // Moving the pointer alone reports nothing.
    QVERIFY(reported.isEmpty());
    sendMouse(picker, QEvent::MouseButtonRelease, start + QPointF(10, 0));
    // 10 px of travel is one place, 2/14 to 3/14. It is reported once, on release, as 0xFFFF8000.
    QCOMPARE(reported, QList<QRgb>{0xFFFF8000});

    // A press moves the thumb to the pointer and reports once.
    tap(picker, QPointF(bar.left() + 70, bar.center().y()));
    QCOMPARE(reported.size(), 2);
    // Compared as hex text, so a failure prints readable digits (here ff00ff80).
    QCOMPARE(QString::number(reported.last(), 16), QStringLiteral("ff00ff80"));

    // An owner rebuild with an equal colour leaves the user's thumb; a new colour moves it.
    picker->setColor(0xFFFF0000);
    QCOMPARE(picker->currentColor(), QRgb(0xFF00FF80));
    picker->setColor(0xFF0000FF);
    QCOMPARE(picker->position(), 10.0 / 14);
}

void WidgetTests::continuousPickerThumbShowsExactColour() {
    Window window;
    auto* picker = new VTContinuousColorPicker(0xFF808080, &window.widget);
    picker->resize(140, picker->sizeHint().height());
    picker->show();
    const QRectF bar = picker->barRect();
    // Grey is not on the gradient: the thumb sits at the nearest colour (13) but shows grey.
    const QPointF thumbCentre(bar.left() + 130, bar.center().y());
    QCOMPARE(QColor(pixel(picker, thumbCentre)), QColor(0x80, 0x80, 0x80));
    // Beside the thumb the bar shows the gradient's colour at each pixel's centre.
    const QImage image = picker->grab().toImage();
    // At each sampled x, the painted pixel must be within 2 of the gradient's colour at that
    // pixel's centre in each channel. The message names x and both colours.
    for (int x : {2, 20, 40, 75, 100}) {
        const QColor painted(image.pixel(int(bar.left()) + x, int(bar.center().y())));
        const QColor expected(veltrim::ui::colorFromPosition((x + 0.5) / bar.width()));
        QVERIFY2(std::abs(painted.red() - expected.red()) <= 2 &&
                     std::abs(painted.green() - expected.green()) <= 2 &&
                     std::abs(painted.blue() - expected.blue()) <= 2,
                 qPrintable(QString("x %1: %2 vs %3").arg(x).arg(painted.name(), expected.name())));
    }
}

// The thumb overhangs the bar's ends; a press there, beside the bar, is nobody's choice: the
// picker reports nothing and leaves the press to the widget below.
void WidgetTests::continuousPickerIgnoresPressesBesideTheBar() {
    Window window;
    auto* picker = new VTContinuousColorPicker(0xFF000000, &window.widget);
    picker->setGeometry(100, 100, 140, picker->sizeHint().height());
    picker->show();
    // Given a 140 px wide geometry, the bar spans the widget's full width.
    QCOMPARE(picker->barRect().width(), 140.0);
    QList<QRgb> reported;
    picker->setOnSelect([&](QRgb c) { reported << c; });
    const QRectF bar = picker->barRect();
    // The three presses land 6 px left of the bar, 6 px right of it, and 3 px above its middle.
    for (const QPointF& at : {QPointF(bar.left() - 6, bar.center().y()),
                              QPointF(bar.right() + 6, bar.center().y()),
                              QPointF(bar.left() + 70, bar.top() - 3)}) {
        // Built by hand rather than through sendMouse, so the test can read isAccepted after
        // delivery. An ignored press goes on to the parent.
        QMouseEvent press(QEvent::MouseButtonPress, at, picker->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(picker, &press);
        QVERIFY2(!press.isAccepted(), qPrintable(QString("at %1,%2").arg(at.x()).arg(at.y())));
        // A release follows each press, so no press stays open into the next one.
        sendMouse(picker, QEvent::MouseButtonRelease, at);
    }
    QVERIFY(reported.isEmpty());
    // On the thumb's overhang above the bar, within its length, the press is the picker's.
    tap(picker, QPointF(bar.left() + 2, bar.top() - 3));
    QCOMPARE(reported.size(), 1);
}

void WidgetTests::overlayOpensAndClosesAfterChoice_data() {
    QTest::addColumn<bool>("discrete");
    QTest::newRow("discrete") << true;
    QTest::newRow("continuous") << false;
}

void WidgetTests::overlayOpensAndClosesAfterChoice() {
    QFETCH(bool, discrete);
    Window window;
    auto* overlay = new VTColorPickerOverlay(0xFF0000FF, &window.widget);
    overlay->setColors({0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFFFFFFFF});
    overlay->setDiscrete(discrete);
    // The dot sits at (900, 300), so the tap at (914, 314) lands 14 px into it in window
    // coordinates.
    overlay->move(900, 300);
    overlay->show();
    QList<QRgb> reported;
    overlay->setOnSelect([&](QRgb c) { reported << c; });

    tapWindowAt(&window.widget, QPoint(914, 314));
    QVERIFY(overlay->openPanel());
    // The panel opens to the dot's left: its top is at 296, 4 px above the dot; its right edge is
    // at 896, 4 px short of the dot; and it is 112 px wide.
    QCOMPARE(overlay->panelRect().top(), 296.0);
    QCOMPARE(overlay->panelRect().right(), 896.0);
    QCOMPARE(overlay->panelRect().width(), 112.0);

    // The choice: the third dot (discrete) or the gradient's middle (continuous).
    const QRectF panel = overlay->panelRect();
    const QPoint choice =
        discrete ? QPoint(int(panel.left()) + 4 + 2 + 72 + 14, int(panel.top()) + 4 + 14)
                 : panel.center().toPoint();
    // Discrete: the third colour, 0xFFFFFF00. Continuous: the panel's centre gives 0xFF00FF80, the
    // colour place 7 of 14 gave in continuousPickerPressAndDrag.
    const QRgb expected = discrete ? 0xFFFFFF00 : 0xFF00FF80;
    tapWindowAt(&window.widget, choice);
    QCOMPARE(reported, QList<QRgb>{expected});
    // The choice closes the panel and the dot takes the colour. Once deferred deletes run, no
    // overlay layer remains on the window.
    QVERIFY(!overlay->openPanel());
    QCOMPARE(overlay->dot()->color(), expected);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!OverlayLayer::topmost(&window.widget));
}

void WidgetTests::overlayClosesWithoutReportOnOutsideTap_data() {
    QTest::addColumn<bool>("discrete");
    QTest::addColumn<QPoint>("offsetFromPanel");
    // Offsets are from the panel's top-left corner: one far outside, the rest in the padding
    // beside the picker's controls. Each must close the panel with no report.
    QTest::newRow("far outside") << true << QPoint(-300, 200);
    // The panel's padding, beside the picker's controls.
    QTest::newRow("discrete panel padding") << true << QPoint(1, 1);
    QTest::newRow("gradient panel, left padding") << false << QPoint(2, 12);
    QTest::newRow("gradient panel, right padding") << false << QPoint(110, 12);
    QTest::newRow("gradient panel, top padding") << false << QPoint(60, 1);
}

void WidgetTests::overlayClosesWithoutReportOnOutsideTap() {
    QFETCH(bool, discrete);
    QFETCH(QPoint, offsetFromPanel);
    Window window;
    auto* overlay = new VTColorPickerOverlay(0xFF0000FF, &window.widget);
    overlay->setColors({0xFFFF0000, 0xFF00FF00});
    overlay->setDiscrete(discrete);
    overlay->move(900, 300);
    overlay->show();
    int reports = 0;
    overlay->setOnSelect([&](QRgb) { ++reports; });
    // Opens the panel directly, without a tap on the dot.
    overlay->_showOverlay();
    QVERIFY(overlay->openPanel());
    tapWindowAt(&window.widget, overlay->panelRect().topLeft().toPoint() + offsetFromPanel);
    QVERIFY(!overlay->openPanel());
    QCOMPARE(reports, 0);
    // The selection stays at the blue given at construction.
    QCOMPARE(overlay->selectedColor(), QRgb(0xFF0000FF));
}

void WidgetTests::overlayPanelGoesWithItsDot() {
    Window window;
    auto* overlay = new VTColorPickerOverlay(0xFF0000FF, &window.widget);
    overlay->move(900, 300);
    overlay->show();
    overlay->_showOverlay();
    // The QPointer clears itself when the layer is destroyed.
    QPointer<OverlayLayer> entry = overlay->openEntry();
    QVERIFY(entry);
    // Deleting the overlay takes its open layer with it, once deferred deletes run.
    delete overlay;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!entry);
}

// Space on the dot opens the panel with the keyboard in its picker; the arrows move, Enter or the
// end of a burst chooses, Escape closes without a choice; the focus comes back to the dot.
void WidgetTests::overlayByKeyboard_data() {
    QTest::addColumn<bool>("discrete");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<QRgb>>("expected");
    using Keys = QList<int>;
    // Two Right presses land on the third colour, 0xFFFFFF00, which Enter then chooses.
    QTest::newRow("palette: two right, Enter")
        << true << Keys{Qt::Key_Right, Qt::Key_Right, Qt::Key_Return} << QList<QRgb>{0xFFFFFF00};
    // Escape after a move closes the panel with no report.
    QTest::newRow("palette: Escape") << true << Keys{Qt::Key_Right, Qt::Key_Escape}
                                     << QList<QRgb>{};
    // Blue (place 10) two colours to the left: magenta-blue (8), chosen when the burst ends.
    QTest::newRow("gradient: two left") << false << Keys{Qt::Key_Left, Qt::Key_Left}
                                        << QList<QRgb>{0xFF00FFFF};
    // As in the palette case, Escape drops the move.
    QTest::newRow("gradient: Escape") << false << Keys{Qt::Key_Left, Qt::Key_Escape}
                                      << QList<QRgb>{};
}

void WidgetTests::overlayByKeyboard() {
    QFETCH(bool, discrete);
    QFETCH(QList<int>, keys);
    QFETCH(QList<QRgb>, expected);
    Window window;
    // Keyboard focus needs the active window.
    window.activate();
    auto* overlay = new VTColorPickerOverlay(0xFF0000FF, &window.widget);
    overlay->setColors({0xFFFF0000, 0xFF00FF00, 0xFFFFFF00});
    overlay->setDiscrete(discrete);
    overlay->move(900, 300);
    overlay->show();
    QList<QRgb> reported;
    overlay->setOnSelect([&](QRgb c) { reported << c; });
    overlay->setFocus();
    // Focusing the overlay puts the focus on its dot.
    QCOMPARE(QApplication::focusWidget(), overlay->dot());

    pressKey(Qt::Key_Space);
    QVERIFY(overlay->openPanel());
    // After Space the focus is inside the open panel.
    QVERIFY(overlay->openPanel()->isAncestorOf(QApplication::focusWidget()));
    for (int key : keys) pressKey(Qt::Key(key));
    // QTRY_VERIFY waits because in the gradient row the panel closes only once the key burst
    // settles.
    QTRY_VERIFY(!overlay->openPanel());
    QCOMPARE(reported, expected);
    // In every row, Escape included, the focus ends back on the dot.
    QCOMPARE(QApplication::focusWidget(), overlay->dot());
}

void WidgetTests::dropdownReportsChosenItem_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("another item") << 2 << "RGB_wave";
    // Choosing the item that is already selected still reports it.
    QTest::newRow("the selected item") << 0 << "solid";
}

void WidgetTests::dropdownReportsChosenItem() {
    QFETCH(int, index);
    QFETCH(QString, expected);
    Window window;
    auto* dropdown = new VTDropdown({"solid", "two_tone", "RGB_wave"}, "solid", &window.widget);
    dropdown->setGeometry(100, 300, 256, 48);
    dropdown->show();
    QStringList reported;
    dropdown->setOnSelected([&](const QString& option) { reported << option; });

    // (50, 24) lies inside the 256 x 48 dropdown and opens its menu.
    tap(dropdown, QPointF(50, 24));
    QWidget* menu = dropdown->menuWidget();
    QVERIFY(menu);
    // menuItemRect is in menu coordinates; mapping through the menu to the window gives the point
    // for a window-level tap.
    tapWindowAt(&window.widget,
                menu->mapTo(&window.widget, dropdown->menuItemRect(index).center()));
    QCOMPARE(reported, QStringList{expected});
    QCOMPARE(dropdown->selectedOption(), expected);
    QVERIFY(!dropdown->isMenuOpen());
}

void WidgetTests::dropdownKeepsStateAcrossRebuildUnlessRekeyed() {
    Window window;
    // The unique_ptr owns a widget that has a parent. Destroying a QWidget removes it from its
    // parent first, so reset deletes the old dropdown without the window deleting it again.
    std::unique_ptr<VTDropdown> dropdown(
        new VTDropdown({"solid", "two_tone"}, "solid", &window.widget));
    dropdown->setSelectedOption("two_tone");
    // A new option passed to an existing dropdown is ignored, and the selection stays "solid".
    QCOMPARE(dropdown->selectedOption(), QStringLiteral("solid"));
    // A key built from the selection makes the owner create a fresh dropdown.
    dropdown.reset(new VTDropdown({"solid", "two_tone"}, "two_tone", &window.widget));
    // Only a fresh dropdown built with "two_tone" shows it.
    QCOMPARE(dropdown->selectedOption(), QStringLiteral("two_tone"));
}

void WidgetTests::dropdownClosesWithoutReportOnOutsideTap() {
    Window window;
    auto* dropdown = new VTDropdown({"solid", "two_tone"}, "two_tone", &window.widget);
    dropdown->setGeometry(100, 300, 256, 48);
    dropdown->show();
    int reports = 0;
    dropdown->setOnSelected([&](const QString&) { ++reports; });
    dropdown->openMenu();
    QVERIFY(dropdown->isMenuOpen());
    // The tap lands far to the right of the dropdown placed at (100, 300, 256, 48).
    tapWindowAt(&window.widget, QPoint(900, 600));
    QVERIFY(!dropdown->isMenuOpen());
    QCOMPARE(reports, 0);
    QCOMPARE(dropdown->selectedOption(), QStringLiteral("two_tone"));
}

// 30 lighting modes make a menu taller than the 720 px window: it is cut to the window and
// scrolls, by the wheel or the keyboard, so the last mode can be chosen.
void WidgetTests::dropdownMenuTallerThanTheWindowReachesEveryItem_data() {
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("wheel, then a tap") << false;
    QTest::newRow("End, then Enter") << true;
}

void WidgetTests::dropdownMenuTallerThanTheWindowReachesEveryItem() {
    QFETCH(bool, byKeyboard);
    Window window;
    window.activate();
    QStringList modes;
    // The modes are named mode_0 to mode_29.
    for (int i = 0; i < 30; ++i) modes << QStringLiteral("mode_%1").arg(i);
    auto* dropdown = new VTDropdown(modes, modes[0], &window.widget);
    dropdown->setGeometry(100, 300, 256, 48);
    dropdown->show();
    QStringList reported;
    dropdown->setOnSelected([&](const QString& option) { reported << option; });
    tap(dropdown, QPointF(50, 24));
    QWidget* menu = dropdown->menuWidget();
    QVERIFY(menu);
    // The window's rectangle, shifted by the menu's offset in the window, is expressed in menu
    // coordinates. Intersecting it with the menu's rectangle gives the part of the menu that lies
    // inside the window.
    const QRect visible = menu->rect().intersected(window.widget.rect().translated(
        -menu->mapTo(&window.widget, QPoint(0, 0))));
    // When the menu opens, the last item is not wholly in view.
    QVERIFY(!visible.contains(dropdown->menuItemRect(29)));

    if (byKeyboard) {
        // End must scroll the last item into the visible part, and Return then chooses it.
        pressKey(Qt::Key_End);
        QVERIFY(visible.contains(dropdown->menuItemRect(29)));
        pressKey(Qt::Key_Return);
    } else {
        const QPointF at = dropdown->menuItemRect(0).center();
        // An angle delta of -3600 is 30 notches of 120 downwards, sent at item 0's centre.
        QWheelEvent wheel(at, menu->mapToGlobal(at), QPoint(), QPoint(0, -120 * 30), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(menu, &wheel);
        QVERIFY(visible.contains(dropdown->menuItemRect(29)));
        // The tap lands on the last item's centre after the scroll.
        tapWindowAt(&window.widget, menu->mapTo(&window.widget, dropdown->menuItemRect(29).center()));
    }
    QCOMPARE(reported, QStringList{QStringLiteral("mode_29")});
    QVERIFY(!dropdown->isMenuOpen());
}

void WidgetTests::dropdownAndCheckboxByKeyboard() {
    Window window;
    window.activate();
    auto* dropdown = new VTDropdown({"solid", "two_tone", "RGB_wave"}, "solid", &window.widget);
    dropdown->setGeometry(100, 300, 256, 48);
    dropdown->show();
    auto* box = new VTCheckbox(false, &window.widget);
    box->move(100, 400);
    box->show();
    QStringList chosen;
    dropdown->setOnSelected([&](const QString& option) { chosen << option; });
    QList<bool> toggled;
    box->setOnChanged([&](bool v) { toggled << v; });

    dropdown->setFocus();
    pressKey(Qt::Key_Down);  // opens on the selected item
    QVERIFY(dropdown->isMenuOpen());
    // The highlight starts on the selected item, index 0.
    QCOMPARE(dropdown->menuHighlighted(), 0);
    pressKey(Qt::Key_Down);
    // Two Down presses move the highlight to index 2; Return chooses "RGB_wave", and the focus
    // stays on the dropdown.
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Return);
    QCOMPARE(chosen, QStringList{"RGB_wave"});
    QCOMPARE(QApplication::focusWidget(), dropdown);
    // Space reopens the menu and Escape closes it, with no second report.
    pressKey(Qt::Key_Space);
    pressKey(Qt::Key_Escape);
    QVERIFY(!dropdown->isMenuOpen());
    QCOMPARE(chosen.size(), 1);

    // Tab goes on to the checkbox; Space flips it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), box);
    pressKey(Qt::Key_Space);
    QCOMPARE(toggled, QList<bool>{true});
}

void WidgetTests::checkboxTogglesAndFollowsOwner() {
    Window window;
    auto* box = new VTCheckbox(false, &window.widget);
    box->show();
    QList<bool> reported;
    box->setOnChanged([&](bool v) { reported << v; });
    // The tap at (8, 8) flips the box to true, and (13, 13) is then painted in the accent colour.
    tap(box, QPointF(8, 8));
    QCOMPARE(reported, QList<bool>{true});
    QVERIFY(box->value());
    QCOMPARE(QColor(pixel(box, QPointF(13, 13))), palette::color(palette::kAccent));
    // The owner ignored the change and rebuilds with its old value: that value shows again.
    box->setValue(false);
    QVERIFY(!box->value());
    // After the owner's false, (13, 13) is no longer the accent colour, and (0, 8) on the left
    // edge shows the muted colour.
    QVERIFY(QColor(pixel(box, QPointF(13, 13))) != palette::color(palette::kAccent));
    QCOMPARE(QColor(pixel(box, QPointF(0, 8))), palette::color(palette::kMuted));
}

void WidgetTests::textFieldNotifiesHolderPerChange() {
    Window window;
    auto holder = std::make_shared<VTTextController>();
    int notifications = 0;
    // The listener counts every notification the holder sends.
    holder->addListener([&] { ++notifications; });
    auto* field = new VTTextField(QStringLiteral("Profile name"), holder, &window.widget);
    field->setGeometry(100, 100, 300, field->sizeHint().height());
    field->show();
    // The label becomes the placeholder, drawn in the muted colour.
    QCOMPARE(field->lineEdit()->placeholderText(), QStringLiteral("Profile name"));
    QCOMPARE(field->lineEdit()->palette().color(QPalette::PlaceholderText),
             palette::color(palette::kMuted));

    QTest::keyClicks(field->lineEdit(), QStringLiteral("abc"));
    QCOMPARE(holder->text(), QStringLiteral("abc"));
    // One notification per typed character: "abc" gives 3.
    QCOMPARE(notifications, 3);
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);  // one line only
    QCOMPARE(holder->text(), QStringLiteral("abc"));

    // Text the owner writes is shown, and notified once.
    holder->setText(QStringLiteral("Gaming"));
    QCOMPARE(field->lineEdit()->text(), QStringLiteral("Gaming"));
    // The owner's setText adds exactly one notification, making 4.
    QCOMPARE(notifications, 4);
}

void WidgetTests::textFieldOutlineFollowsFocus() {
    Window window;
    window.widget.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.widget));
    auto* field = new VTTextField(QStringLiteral("Name"), std::make_shared<VTTextController>(),
                                  &window.widget);
    field->setGeometry(100, 100, 300, field->sizeHint().height());
    field->show();
    // A 100 x 100 widget at (100, 400), the target of the second tap.
    auto* elsewhere = new QWidget(&window.widget);
    elsewhere->setGeometry(100, 400, 100, 100);
    elsewhere->show();
    // (150, 0) is on the field's top edge, where the outline is drawn: the panel colour while
    // unfocused, the accent colour while focused.
    const QPointF topEdge(150, 0);
    QCOMPARE(QColor(pixel(field, topEdge)), palette::color(palette::kPanel));
    QVERIFY(!field->isFocused());

    // A click into the padding focuses the field.
    tapWindowAt(&window.widget, QPoint(105, 105));
    QVERIFY(field->isFocused());
    QCOMPARE(QColor(pixel(field, topEdge)), palette::color(palette::kAccent));

    // (150, 450) lands inside `elsewhere`; the field loses focus and its outline returns to
    // kPanel.
    tapWindowAt(&window.widget, QPoint(150, 450));
    QVERIFY(!field->isFocused());
    QCOMPARE(field->outlineColor(), palette::color(palette::kPanel));
}

void WidgetTests::popupClosesOnBackdropOnly() {
    Window window;
    auto* content = new QWidget;
    content->setFixedSize(300, 200);
    // The QPointer shows whether closing the popup also deleted its content.
    QPointer<QWidget> alive = content;
    int closed = 0;
    VTPopup* popup = VTPopup::show(&window.widget, content, [&] { ++closed; });
    const QRect panel = popup->panelRect();
    QCOMPARE(panel.center(), QRect(0, 0, 1280, 720).center());
    // The panel is 332 x 232, 16 px beyond the 300 x 200 content on each side, centred in the 1280
    // x 720 window.
    QCOMPARE(panel.size(), QSize(332, 232));

    tapWindowAt(&window.widget, panel.topLeft() + QPoint(4, 4));
    tapWindowAt(&window.widget, panel.center());
    // Taps inside the panel, near its corner and at its centre, leave it open.
    QCOMPARE(closed, 0);
    tapWindowAt(&window.widget, QPoint(20, 20));
    // (20, 20) is on the backdrop; one tap there closes the popup, and the callback runs once.
    QCOMPARE(closed, 1);
    // Running deferred deletes must remove the popup together with its content.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);

    // The content can close it too.
    auto* second = new QPushButton(QStringLiteral("Save"));
    VTPopup::show(&window.widget, second, [&] { ++closed; });
    // Given a widget inside an open popup, closeTopmost closes that popup and runs its callback.
    QVERIFY(VTPopup::closeTopmost(second));
    QCOMPARE(closed, 2);
    // With no popup open, it returns false.
    QVERIFY(!VTPopup::closeTopmost(&window.widget));
}

void WidgetTests::popupBlocksTheScreenBelow() {
    Window window;
    auto* below = new QLineEdit(&window.widget);
    below->setGeometry(10, 10, 200, 30);
    below->show();
    below->setFocus();
    VTPopup* popup = VTPopup::show(&window.widget, new QWidget);
    // Keys sent straight to the line edit do not reach it while the popup is open.
    QTest::keyClicks(below, QStringLiteral("xyz"));
    QCOMPARE(below->text(), QString());
    // dismiss closes the popup from code; typing reaches the line edit again after it.
    popup->dismiss();
    QTest::keyClicks(below, QStringLiteral("xyz"));
    QCOMPARE(below->text(), QStringLiteral("xyz"));
}

void WidgetTests::popupScrollsTallContent() {
    Window window;
    auto* content = new QWidget;
    content->setMinimumSize(300, 2000);
    VTPopup* popup = VTPopup::show(&window.widget, content);
    // The panel is capped at the window height minus kInsetY above and below.
    QVERIFY(popup->panelRect().height() <= 720 - 2 * VTPopup::kInsetY);
    // Lets the scroll area lay out before its scroll bar range is read.
    QCoreApplication::processEvents();
    // A scroll bar maximum above 0 means the 2000 px content scrolls.
    QVERIFY(popup->scrollArea()->verticalScrollBar()->maximum() > 0);
}

// Content that grows while the popup is open (a program added in the editor) gets the room,
// without a scroll bar while the window has it.
void WidgetTests::popupGrowsWithItsContent() {
    Window window;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* part = new QWidget;
    part->setFixedSize(300, 200);
    layout->addWidget(part);
    VTPopup* popup = VTPopup::show(&window.widget, content);
    // The panel's height is the content's height plus kPadding above and below.
    QCOMPARE(popup->panelRect().height(), 200 + 2 * VTPopup::kPadding);

    part->setFixedSize(300, 260);
    // QTRY_COMPARE waits because the panel follows the 60 px growth only after events run.
    QTRY_COMPARE(popup->panelRect().height(), 260 + 2 * VTPopup::kPadding);
    QCoreApplication::processEvents();
    // The taller content still fits the window, so there is nothing to scroll and the panel stays
    // centred.
    QCOMPARE(popup->scrollArea()->verticalScrollBar()->maximum(), 0);
    QCOMPARE(popup->panelRect().center(), QRect(0, 0, 1280, 720).center());
}

// What a screen reader reads of the painted controls, and what it can do with them: the same
// interfaces that AT-SPI and UI Automation bridge.
void WidgetTests::accessibleControlsShowRoleNameValueAndAct() {
    // Installed before any widget below is asked for its interface.
    installAccessibility();
    Window window;
    const auto iface = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w); };

    // Stack widgets declared after `window` are destroyed before it; a destroyed child leaves its
    // parent, so the window does not delete them again.
    VTSlider slider(SliderAxis::horizontal, &window.widget);
    slider.setValues({125, 250, 500, 1000});
    slider.setInitialValue(250);
    slider.setAccessibleName(QStringLiteral("Polling rate"));
    QList<double> ended;
    slider.setOnChangeEnd([&](double v) { ended << v; });
    QAccessibleInterface* s = iface(&slider);
    QCOMPARE(s->role(), QAccessible::Slider);
    QCOMPARE(s->text(QAccessible::Name), QStringLiteral("Polling rate"));
    // The value is read out as text, "250".
    QCOMPARE(s->text(QAccessible::Value), QStringLiteral("250"));
    QVERIFY(s->valueInterface());
    QCOMPARE(s->valueInterface()->minimumValue().toDouble(), 125.0);
    QCOMPARE(s->valueInterface()->maximumValue().toDouble(), 1000.0);
    // 600 is snapped to the nearest offered value, 500, and reported as a change end.
    // increaseAction then steps to the next value, 1000, reported the same way.
    s->valueInterface()->setCurrentValue(600);  // the nearest offered value
    s->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    QCOMPARE(ended, (QList<double>{500, 1000}));
    QCOMPARE(s->valueInterface()->currentValue().toDouble(), 1000.0);

    VTCheckbox box(false, &window.widget);
    box.setAccessibleName(QStringLiteral("Speaker mute"));
    QList<bool> toggled;
    box.setOnChanged([&](bool v) { toggled << v; });
    QAccessibleInterface* b = iface(&box);
    QCOMPARE(b->role(), QAccessible::CheckBox);
    QVERIFY(b->state().checkable && !b->state().checked);
    // The toggle action flips the state and reports true to the owner.
    b->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(b->state().checked);
    QCOMPARE(toggled, QList<bool>{true});

    VTDropdown dropdown({QStringLiteral("static"), QStringLiteral("two_tone")},
                        QStringLiteral("static"), &window.widget);
    QStringList chosen;
    dropdown.setOnSelected([&](const QString& option) { chosen << option; });
    QAccessibleInterface* d = iface(&dropdown);
    QCOMPARE(d->role(), QAccessible::ComboBox);
    // Value and child names are display forms ("Static", "Two Tone"), while onSelected receives
    // the option as given, "two_tone".
    QCOMPARE(d->text(QAccessible::Value), QStringLiteral("Static"));
    QCOMPARE(d->childCount(), 2);
    QCOMPARE(d->child(1)->text(QAccessible::Name), QStringLiteral("Two Tone"));
    // At first only the selected option's child, index 0, is marked selected.
    QVERIFY(d->child(0)->state().selected && !d->child(1)->state().selected);
    QCOMPARE(d->indexOfChild(d->child(1)), 1);
    d->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(chosen, QStringList{QStringLiteral("two_tone")});
    QCOMPARE(d->text(QAccessible::Value), QStringLiteral("Two Tone"));

    VTDiscreteColorPicker palette({0xFFFF0000, 0xFF00FF00, 0xFF123456}, std::nullopt,
                                  &window.widget);
    QList<QRgb> picked;
    palette.setOnSelect([&](QRgb c) { picked << c; });
    QAccessibleInterface* p = iface(&palette);
    QCOMPARE(p->role(), QAccessible::List);
    QCOMPARE(p->childCount(), 3);
    QCOMPARE(p->child(1)->role(), QAccessible::ListItem);
    // A named colour reads as its name; a colour without one reads as its hex code, "#123456".
    QCOMPARE(p->child(1)->text(QAccessible::Name), QStringLiteral("Green"));
    QCOMPARE(p->child(2)->text(QAccessible::Name), QStringLiteral("#123456"));
    // With no selection, the first colour's child is selected.
    QVERIFY(p->child(0)->state().selected);
    p->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(picked, QList<QRgb>{0xFF00FF00});
    QVERIFY(p->child(1)->state().selected && !p->child(0)->state().selected);

    VTContinuousColorPicker gradient(0xFFFF0000, &window.widget);
    gradient.setOnSelect([&](QRgb c) { picked << c; });
    QAccessibleInterface* g = iface(&gradient);
    QCOMPARE(g->role(), QAccessible::List);
    // There are 15 children, one per gradient place, with red at place 2 selected.
    QCOMPARE(g->childCount(), 15);
    QCOMPARE(g->child(2)->text(QAccessible::Name), QStringLiteral("Red"));
    QVERIFY(g->child(2)->state().selected);
    // Pressing child 6 chooses place 6, reported as 0xFF00FF00, and the value then reads "Green".
    g->child(6)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(picked.last(), QRgb(0xFF00FF00));
    QCOMPARE(g->text(QAccessible::Value), QStringLiteral("Green"));

    VTColorPickerOverlay dot(0xFF0000FF, &window.widget);
    dot.setAccessibleName(QStringLiteral("DPI stage 2 colour"));
    // The dot carries the overlay's accessible name, and its value is the name of its colour.
    QAccessibleInterface* button = iface(dot.dot());
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("DPI stage 2 colour"));
    QCOMPARE(button->text(QAccessible::Value), QStringLiteral("Blue"));

    auto* content = new QWidget;
    content->setAccessibleName(QStringLiteral("Edit Profile"));
    VTPopup* popup = VTPopup::show(&window.widget, content);
    // The popup reads as a dialog named after its content.
    QAccessibleInterface* dialog = iface(popup);
    QCOMPARE(dialog->role(), QAccessible::Dialog);
    QCOMPARE(dialog->text(QAccessible::Name), QStringLiteral("Edit Profile"));
    popup->dismiss();
}

// Creates the application and runs the private slots in their declared order.
QTEST_MAIN(WidgetTests)
#include "veltrim_ui_widget_tests.moc"
