// The device pages against the real stand-in library: each page built for a device of the
// library, inside a parent of the device area's size, used through its real widgets; what reaches
// the devices is read from the library's request log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "color_box.h"
#include "fonts.h"
#include "key_burst.h"
#include "domain/peripherals/rgb/mouse_rgb_options.h"
#include "pointer_input.h"
#include "presentation/device_page.h"
#include "presentation/device_screen.h"
#include "presentation/headset/headset_screen.h"
#include "presentation/headset/mic_configuration.h"
#include "presentation/headset/speaker_configuration.h"
#include "presentation/keyboard/keyboard_screen.h"
#include "presentation/keyboard/rgb_configuration.h"
#include "presentation/mouse/dpi_configuration.h"
#include "presentation/mouse/mouse_screen.h"
#include "presentation/mouse/pr_configuration.h"
#include "presentation/mouse/rgb_configuration.h"
#include "qt_scheduler.h"
#include "screen_fixture.h"
#include "utils/async/manual_scheduler.h"
#include "utils/async/scheduler.h"
#include "utils/errors.h"
#include "utils/limits.h"
#include "vt_checkbox.h"
#include "vt_color_picker_overlay.h"
#include "vt_continuous_color_picker.h"
#include "vt_discrete_color_picker.h"
#include "vt_dropdown.h"
#include "vt_log_slider.h"
#include "vt_slider.h"

namespace veltrim {
namespace {

using nlohmann::json;
using testing::tapWindowAt;

// Devices of our own (ids the built-in default profile does not cover, so applying it writes
// nothing to them): a mouse with three DPI stages, a keyboard in a mode with brightness levels,
// a headset named like the Hollow Reed.
const char* const kDeviceSet = R"({
  "mouse": [{"vid_pid": "1000:0002", "name": "Test Mouse GEN 2",
             "initial": {"rgb": {"mode": "breathing", "colors": ["ff0000"], "speed": 1,
                                 "brightness": 3},
                         "pr": 1000, "dpi": "ff0000:800,00ff00:1200,0000ff:3200"}}],
  "keyboard": [{"vid_pid": "2000:0002", "name": "Test Keys",
                "initial": {"rgb": {"mode": "static", "colors": ["ff0000"], "speed": null,
                                    "brightness": 3}}},
               {"vid_pid": "2000:0003", "name": "Other Keys",
                "rgb": {"predefined_colors": ["000000", "800000", "808080", "008000", "000080",
                                              "800080", "008080", "c0c0c0", "404040"],
                        "modes": {"static": {"color_spots": 1, "speed": [],
                                             "brightness": [1, 2, 3]}}},
                "initial": {"rgb": {"mode": "static", "colors": ["000000"], "speed": null,
                                    "brightness": 2}}}],
  "headset": [{"vid_pid": "3000:0002", "name": "Hollow Reed Test",
               "initial": {"speaker": {"mute": 0, "volume": 40, "left_channel_volume": 100,
                                       "right_channel_volume": 100},
                           "mic": {"mute": 0, "volume": 30}}}]
})";

constexpr int kWindowWidth = 1400;
constexpr int kWindowHeight = 800;
constexpr int kMenuWidth = 256;

std::shared_ptr<orrisk::Peripheral> connected(orrisk::PeripheralType type) {
    for (const auto& peripheral : *AppState::instance().peripherals()) {
        if (peripheral->type() == type) return peripheral;
    }
    return nullptr;
}

std::vector<json> requestLog() {
    std::vector<json> lines;
    QFile log(QString::fromLocal8Bit(qgetenv("CORVANE_LOG")));
    if (!log.open(QIODevice::ReadOnly)) return lines;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine().trimmed();
        if (!line.isEmpty()) lines.push_back(json::parse(line.toStdString()));
    }
    return lines;
}

std::shared_ptr<orrisk::Peripheral> connectedById(const std::string& id) {
    for (const auto& peripheral : *AppState::instance().peripherals()) {
        if (peripheral->id() == id) return peripheral;
    }
    return nullptr;
}

// Device writes wait on a virtual clock while it lives, so a test decides what happens within
// the 100 ms before a write; the writes still pending run when it goes.
class ManualClock {
public:
    ManualClock() : _previous(orrisk::defaultScheduler()) {
        orrisk::setDefaultScheduler(_scheduler);
    }
    ~ManualClock() {
        advance(10'000);
        orrisk::setDefaultScheduler(_previous);
    }
    void advance(int ms) {
        _scheduler->advance(std::chrono::milliseconds(ms));
        QCoreApplication::processEvents();
    }

private:
    std::shared_ptr<orrisk::Scheduler> _previous;
    std::shared_ptr<orrisk::ManualScheduler> _scheduler =
        std::make_shared<orrisk::ManualScheduler>();
};

// Runs the event loop until the delayed device writes (and what they start) have run.
void drain() {
    auto scheduler = std::dynamic_pointer_cast<QtScheduler>(orrisk::defaultScheduler());
    ASSERT_TRUE(scheduler);
    QElapsedTimer clock;
    clock.start();
    do {
        QTest::qWait(20);
    } while (scheduler->pending() > 0 && clock.elapsed() < 5000);
    QCoreApplication::processEvents();
}

bool isDeviceSet(const json& request) {
    const std::string name = request["export"];
    const json& args = request["args"];
    if (name == "Headset") return args[0] == "set";
    if (name == "MouseDPI" || name == "MousePollingRate" || name == "MouseRGB" ||
        name == "KeyboardRGB") {
        return args[1] == "set";
    }
    return false;
}

// What one change sent: the device "set" requests and the profile saves, after `mark` lines.
struct Sent {
    std::vector<json> sets;
    std::vector<json> saves;  // the saved profiles, parsed
    std::string text;         // every line, for failure messages
};

Sent sentSince(std::size_t mark) {
    Sent sent;
    const std::vector<json> log = requestLog();
    for (std::size_t i = mark; i < log.size(); ++i) {
        sent.text += log[i].dump() + "\n";
        if (isDeviceSet(log[i])) sent.sets.push_back(log[i]);
        if (log[i]["export"] == "Profile" && log[i]["args"][0] == "save") {
            sent.saves.push_back(json::parse(log[i]["args"][2].get<std::string>()));
        }
    }
    return sent;
}

// The configuration a saved profile holds for the device with this id.
json savedConfiguration(const json& profile, const std::string& id) {
    for (const json& entry : profile["peripherals"]) {
        if (entry["id"] == id) return entry["configuration"];
    }
    return nullptr;
}

// The track fraction at which a press selects `value`: the slider applies its transform to the
// pointer's fraction (not the inverse), ln(49 x + 1) / ln 50 for the log slider.
double fractionSelecting(bool logarithmic, bool vertical, double min, double max, double value) {
    const double t = vertical ? (max - value) / (max - min) : (value - min) / (max - min);
    return logarithmic ? (std::pow(50.0, t) - 1) / 49 : t;
}

// A point on a slider's track, `fraction` along it, in window coordinates.
QPoint trackPoint(QWidget* window, ui::VTSlider* slider, double fraction) {
    const QRectF track = slider->trackRect();
    const QPointF local = slider->axis() == ui::SliderAxis::horizontal
                              ? QPointF(track.left() + fraction * track.width(), track.center().y())
                              : QPointF(track.center().x(), track.top() + fraction * track.height());
    return slider->mapTo(window, local.toPoint());
}

// The track in page coordinates.
QRectF trackInPage(QWidget* page, ui::VTSlider* slider) {
    return slider->trackRect().translated(slider->mapTo(page, QPoint(0, 0)));
}

// A window of the minimum size with the device area where the main screen puts it, the page in
// it, rebuilt from the peripheral whenever the state notifies (on the next turn, as the main
// screen does).
class PageHarness {
public:
    explicit PageHarness(std::shared_ptr<orrisk::Peripheral> peripheral)
        : _peripheral(std::move(peripheral)) {
        window.resize(kWindowWidth, kWindowHeight);
        auto* area = new QWidget(&window);
        area->setGeometry(kMenuWidth, 0, kWindowWidth - kMenuWidth, kWindowHeight);
        page = createDeviceScreen(_peripheral, area);
        page->setGeometry(area->rect());
        window.show();
        window.activateWindow();
        _token = AppState::instance().addListener([this] {
            QTimer::singleShot(0, page, [this] { page->setPeripheral(_peripheral); });
        });
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~PageHarness() { AppState::instance().removeListener(_token); }

    QWidget window;
    DeviceScreen* page = nullptr;

private:
    std::shared_ptr<orrisk::Peripheral> _peripheral;
    AppState::ListenerToken _token;
};

class DeviceScreensTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testing::startCore(QString::fromUtf8(kDeviceSet));
        ASSERT_TRUE(ui::loadFonts(QStringLiteral(VELTRIM_FONTS_SOURCE_DIR)));
        // An unlocked profile, selected, so that changes are recorded in it.
        auto& state = AppState::instance();
        if (state.selectedProfile() && !state.selectedProfile()->isLocked()) return;
        auto gaming = orrisk::Profile::fromPeripherals(1, "Gaming", *state.peripherals(), 1);
        auto saved = orrisk::peripheralsManager->saveProfile(gaming);
        auto reload = state.reload(true);
        QElapsedTimer clock;
        clock.start();
        while (!reload.isReady() && clock.elapsed() < 5000) QTest::qWait(10);
        ASSERT_TRUE(reload.isReady());
        state.setSelectedProfile(gaming);
        ASSERT_TRUE(state.selectedProfile());
        ASSERT_EQ(state.selectedProfile()->name(), "Gaming");
    }

    void SetUp() override { drain(); }

    // Every save went to the selected unlocked profile and none to the locked default.
    static void expectSavedOnlyInGaming(const Sent& sent) {
        ASSERT_FALSE(sent.saves.empty()) << sent.text;
        for (const json& profile : sent.saves) {
            EXPECT_EQ(profile["id"], 1) << sent.text;
            EXPECT_EQ(profile["is_locked"], false) << sent.text;
        }
    }
};

// ---- Pure: pictures, slider values and labels -------------------------------------------------

TEST(DevicePictureTest, ChosenByExactNamePart) {
    struct Case {
        orrisk::PeripheralType kind;
        std::string name;
        QString picture;
    };
    const std::vector<Case> cases = {
        {orrisk::PeripheralType::mouse, "Vireo Strike GEN 2", "assets/images/mouse2.png"},
        {orrisk::PeripheralType::mouse, "GEN 2 Vireo", "assets/images/mouse2.png"},
        {orrisk::PeripheralType::mouse, "Vireo Strike gen 2", "assets/images/mouse.png"},
        {orrisk::PeripheralType::mouse, "Vireo Strike GEN 1", "assets/images/mouse.png"},
        {orrisk::PeripheralType::keyboard, "Lattice Keys GEN 2", "assets/images/keyboard2.png"},
        {orrisk::PeripheralType::keyboard, "Lattice Keys GEN2", "assets/images/keyboard.png"},
        {orrisk::PeripheralType::headset, "Hollow Reed GEN 1", "assets/images/HollowReed.png"},
        {orrisk::PeripheralType::headset, "hollow reed", "assets/images/EmberChorus.png"},
        {orrisk::PeripheralType::headset, "Ember Chorus GEN 2", "assets/images/EmberChorus.png"},
    };
    for (const Case& c : cases) {
        const QString picture = c.kind == orrisk::PeripheralType::mouse
                                    ? MouseScreen::pictureFor(c.name)
                                : c.kind == orrisk::PeripheralType::keyboard
                                    ? KeyboardScreen::pictureFor(c.name)
                                    : HeadsetScreen::pictureFor(c.name);
        EXPECT_EQ(picture, c.picture) << c.name;
    }
}

TEST(DpiSliderTest, ValuesAndLabels) {
    struct Case {
        std::int64_t min, max;
        std::size_t count;
        std::int64_t last;
        std::vector<std::int64_t> labels;
    };
    const std::vector<Case> cases = {
        {100, 26000, 260, 26000, {100, 500, 1000, 2000, 5000, 10000, 26000}},
        {100, 12000, 120, 12000, {100, 500, 1000, 2000, 5000, 12000}},
        // 1000 cannot be chosen; the labels above 950 lie beyond the top of the track.
        {150, 1000, 9, 950, {150, 500, 1000, 2000, 5000, 1000}},
    };
    for (const Case& c : cases) {
        const auto values = mouse::dpiSliderValues(c.min, c.max);
        ASSERT_EQ(values.size(), c.count) << c.min << ".." << c.max;
        EXPECT_EQ(values.front(), c.min);
        EXPECT_EQ(values[1], c.min + 100);
        EXPECT_EQ(values.back(), c.last);
        EXPECT_EQ(mouse::dpiSliderLabels(c.min, c.max), c.labels);
    }
    // A device reporting max below min gets no values rather than a runaway list.
    EXPECT_TRUE(mouse::dpiSliderValues(500, 400).empty());
}

// The lists are counted, never stepped past their end: at the top of the 32-bit range they end
// at the last value, and a range the library cannot take is refused like any other bad option
// (stepping to it used to overflow and loop for ever).
TEST(SliderValuesTest, EdgesOfTheRanges) {
    using orrisk::limits::kMaxInt32;
    using orrisk::limits::kMinInt32;
    const auto dpiTop = mouse::dpiSliderValues(kMaxInt32 - 250, kMaxInt32);
    EXPECT_EQ(dpiTop, (std::vector<std::int64_t>{kMaxInt32 - 250, kMaxInt32 - 150,
                                                 kMaxInt32 - 50}));
    EXPECT_EQ(headset::headsetSliderValues(kMaxInt32 - 2, kMaxInt32),
              (std::vector<std::int64_t>{kMaxInt32 - 2, kMaxInt32 - 1, kMaxInt32}));
    EXPECT_EQ(headset::headsetSliderLabels(kMinInt32, kMinInt32 + 30, 25),
              (std::vector<std::int64_t>{kMinInt32, kMinInt32 + 25}));
    constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
    const std::pair<std::int64_t, std::int64_t> refused[] = {
        {kMax64 - 250, kMax64}, {kMin64, kMin64 + 200}, {kMaxInt32, kMaxInt32 + 1}};
    for (const auto& [min, max] : refused) {
        EXPECT_THROW(mouse::dpiSliderValues(min, max), orrisk::RangeError) << min << ".." << max;
        EXPECT_THROW(headset::headsetSliderValues(min, max), orrisk::RangeError) << min;
        EXPECT_THROW(headset::headsetSliderLabels(min, max, 25), orrisk::RangeError) << min;
    }
    // A slider's value as an integer stays defined at and beyond 2^63.
    EXPECT_EQ(device_page::toInteger(9.3e18), kMax64);
    EXPECT_EQ(device_page::toInteger(-9.3e18), kMin64);
    EXPECT_EQ(device_page::toInteger(1599.6), 1600);
}

TEST(HeadsetSliderTest, ValuesAndLabels) {
    using Labels = std::vector<std::int64_t>;
    EXPECT_EQ(headset::headsetSliderValues(0, 100).size(), 101u);
    EXPECT_EQ(headset::headsetSliderLabels(0, 100, 10),
              (Labels{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_EQ(headset::headsetSliderLabels(0, 100, 25), (Labels{0, 25, 50, 75, 100}));
    EXPECT_EQ(headset::headsetSliderLabels(0, 99, 25), (Labels{0, 25, 50, 75}));
}

// A keyboard colour list shorter than the mode's spots is filled with what the palette picker of
// an empty spot shows, so a choice on the second spot still sends a whole list.
TEST(KeyboardColorsTest, ChoiceKeepsTheOthersAndFillsMissingSpots) {
    const std::vector<std::int64_t> palette{0xFF00FF00, 0xFF0000FF};
    const auto stored = std::make_shared<const std::vector<std::int64_t>>(
        std::vector<std::int64_t>{0xFFFF0000, 0xFF00FF00});
    using Colors = std::vector<std::int64_t>;
    EXPECT_EQ(keyboard::keyboardColorsWith(stored, 2, 1, 0xFF0000FF, palette),
              (Colors{0xFFFF0000, 0xFF0000FF}));
    const auto shorter =
        std::make_shared<const std::vector<std::int64_t>>(std::vector<std::int64_t>{0xFFFF0000});
    EXPECT_EQ(keyboard::keyboardColorsWith(shorter, 3, 2, 0xFFFFFFFF, palette),
              (Colors{0xFFFF0000, 0xFF00FF00, 0xFFFFFFFF}));
    EXPECT_EQ(keyboard::keyboardColorsWith(nullptr, 2, 0, 0xFF0000FF, {}),
              (Colors{0xFF0000FF, 0xFFFF0000}));
}

// ---- Pages through their real widgets and the library --------------------------------------

// The controls get the space their panels give them, so the sliders' pixel examples hold on the
// page: the lighting column's controls span 296 px from 64 px off the left edge, the polling-rate
// slider ends 64 px off the right edge, each DPI track is 208 px high and the headset's channel
// tracks share the speaker column, 32 px apart.
TEST_F(DeviceScreensTest, ControlsTakeTheSpaceTheirPanelsGive) {
    PageHarness mousePage(connected(orrisk::PeripheralType::mouse));
    auto* mouse = dynamic_cast<MouseScreen*>(mousePage.page);
    ASSERT_TRUE(mouse);
    const int width = mouse->width();
    ASSERT_EQ(width, kWindowWidth - kMenuWidth);
    const QRectF speed = trackInPage(mouse, mouse->rgbConfiguration()->speedSlider());
    EXPECT_EQ(speed.left(), 64);
    EXPECT_EQ(speed.width(), 296);
    const QRectF colorBar = mouse->rgbConfiguration()->colorPickers().at(0)->barRect().translated(
        mouse->rgbConfiguration()->colorPickers().at(0)->mapTo(mouse, QPoint(0, 0)));
    EXPECT_EQ(colorBar.left(), 64);
    EXPECT_EQ(colorBar.width(), 296);
    const QRectF pr = trackInPage(mouse, mouse->prConfiguration()->slider());
    EXPECT_EQ(pr.right(), width - 64);
    EXPECT_EQ(pr.width(), 296);
    for (int stage = 0; stage < 3; ++stage) {
        const QRectF dpi = trackInPage(mouse, mouse->dpiConfiguration()->slider(stage));
        EXPECT_EQ(dpi.height(), 208) << stage;
        EXPECT_LE(dpi.right(), width - 64) << stage;
    }
    EXPECT_TRUE(mouse->picture()->isLoaded());
    EXPECT_EQ(mouse->picture()->image(), QStringLiteral("assets/images/mouse2.png"));

    PageHarness headsetPage(connected(orrisk::PeripheralType::headset));
    auto* headset = dynamic_cast<HeadsetScreen*>(headsetPage.page);
    ASSERT_TRUE(headset);
    const auto* speaker = headset->speakerConfiguration();
    const QRectF volume = trackInPage(headset, speaker->volume().slider());
    const QRectF left = trackInPage(headset, speaker->leftVolume().slider());
    const QRectF right = trackInPage(headset, speaker->rightVolume().slider());
    EXPECT_EQ(volume.right(), width - 64);
    EXPECT_EQ(volume.width(), 296);
    EXPECT_EQ(left.width(), (296 - 32) / 2);
    EXPECT_EQ(right.width(), (296 - 32) / 2);
    EXPECT_EQ(right.left() - left.right(), 32);
    EXPECT_EQ(trackInPage(headset, headset->micConfiguration()->volume().slider()).left(), 64);
    EXPECT_TRUE(headset->picture()->isLoaded());
    EXPECT_EQ(headset->picture()->image(), QStringLiteral("assets/images/HollowReed.png"));

    PageHarness keyboardPage(connected(orrisk::PeripheralType::keyboard));
    auto* keyboard = dynamic_cast<KeyboardScreen*>(keyboardPage.page);
    ASSERT_TRUE(keyboard);
    const QRect box = keyboard->rgbConfiguration()->geometry().marginsRemoved(
        QMargins(device_page::kOverhang, device_page::kOverhang, device_page::kOverhang,
                 device_page::kOverhang));
    EXPECT_EQ(box.width(), 600);
    EXPECT_GE(box.height(), 240);
    EXPECT_EQ(box.left() + box.width() / 2, width / 2);
    EXPECT_EQ(keyboard->height() - (box.bottom() + 1), 64);
    const QRectF brightness = trackInPage(keyboard, keyboard->rgbConfiguration()->brightnessSlider());
    EXPECT_EQ(brightness.left(), box.left() + 256 + 32);
    EXPECT_EQ(brightness.width(), 600 - 256 - 32);
    // The picture stays clear of the panel.
    EXPECT_TRUE(keyboard->picture()->isLoaded());
    EXPECT_LE(keyboard->picture()->drawnRect().bottom(), box.top());
}

// Dragging the second of three stages to 1600: one MouseDPI "set" with the other stages as they
// were, recorded in the selected profile.
TEST_F(DeviceScreensTest, DpiDragSendsOneSetWithTheOtherStagesUnchanged) {
    auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(connected(orrisk::PeripheralType::mouse));
    PageHarness harness(mouse);
    auto* page = dynamic_cast<MouseScreen*>(harness.page);
    const std::vector<orrisk::DPIValue> before = mouse->configuration()->dpi()->values();
    ASSERT_EQ(before.size(), 3u);
    const auto options = mouse->configurationOptions()->dpi();
    const double min = options->min();
    const double max = options->max();
    ui::VTSlider* slider = page->dpiConfiguration()->slider(1);
    const double thumb = slider->dxPercentage();
    const double target = fractionSelecting(true, true, min, max, 1600);
    const std::size_t mark = requestLog().size();

    // Press on the thumb, drag, release: the window's hit testing finds the slider there.
    const QPoint from = trackPoint(&harness.window, slider, thumb);
    const QPoint to = trackPoint(&harness.window, slider, target);
    QWidget* grabbed = testing::widgetAt(&harness.window, from);
    ASSERT_EQ(grabbed, slider);
    testing::drag(grabbed, grabbed->mapFrom(&harness.window, from),
                  {grabbed->mapFrom(&harness.window, (from + to) / 2),
                   grabbed->mapFrom(&harness.window, to)});
    drain();

    const Sent sent = sentSince(mark);
    ASSERT_EQ(sent.sets.size(), 1u) << sent.text;
    const json& set = sent.sets[0];
    EXPECT_EQ(set["export"], "MouseDPI");
    const std::string expected = before[0].toString() + "," +
                                 orrisk::DPIValue(before[1].color(), 1600).toString() + "," +
                                 before[2].toString();
    EXPECT_EQ(set["args"][2], expected) << sent.text;
    expectSavedOnlyInGaming(sent);
    EXPECT_EQ(savedConfiguration(sent.saves.back(), "1000:0002")["dpi"], expected);
    // The page was rebuilt from the configuration now on the mouse.
    EXPECT_EQ(mouse->configuration()->dpi()->toString(), expected);
    EXPECT_EQ(slider->currentValue(), 1600);
}

// A colour chosen in a stage's panel: one MouseDPI "set" with that stage's value unchanged.
TEST_F(DeviceScreensTest, StageColourChoiceSendsOneSetWithTheValueUnchanged) {
    auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(connected(orrisk::PeripheralType::mouse));
    PageHarness harness(mouse);
    auto* page = dynamic_cast<MouseScreen*>(harness.page);
    const std::vector<orrisk::DPIValue> before = mouse->configuration()->dpi()->values();
    const auto palette = mouse->configurationOptions()->dpi()->colors();
    ASSERT_GE(palette.size(), 3u);
    ui::VTColorPickerOverlay* dot = page->dpiConfiguration()->colorDot(0);
    const std::size_t mark = requestLog().size();

    tapWindowAt(&harness.window, dot->mapTo(&harness.window, QPoint(14, 14)));
    QWidget* panel = dot->openPanel();
    ASSERT_TRUE(panel);
    ui::VTDiscreteColorPicker* picker = nullptr;
    for (QWidget* child : panel->findChildren<QWidget*>()) {
        if (!picker) picker = dynamic_cast<ui::VTDiscreteColorPicker*>(child);
    }
    ASSERT_TRUE(picker);
    const auto& boxes = picker->boxes();
    ASSERT_EQ(boxes.size(), palette.size());
    tapWindowAt(&harness.window, boxes[2]->mapTo(&harness.window, QPoint(14, 14)));
    EXPECT_FALSE(dot->openPanel());
    drain();

    const Sent sent = sentSince(mark);
    ASSERT_EQ(sent.sets.size(), 1u) << sent.text;
    EXPECT_EQ(sent.sets[0]["export"], "MouseDPI");
    const std::string expected = orrisk::DPIValue(palette[2], before[0].value()).toString() +
                                 "," + before[1].toString() + "," + before[2].toString();
    EXPECT_EQ(sent.sets[0]["args"][2], expected) << sent.text;
    expectSavedOnlyInGaming(sent);
    EXPECT_EQ(dot->selectedColor(), device_page::toRgb(palette[2]));
}

// A press on the polling-rate slider: one MousePollingRate "set".
TEST_F(DeviceScreensTest, PollingRatePressSendsOneSet) {
    auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(connected(orrisk::PeripheralType::mouse));
    PageHarness harness(mouse);
    auto* page = dynamic_cast<MouseScreen*>(harness.page);
    const auto& prs = mouse->configurationOptions()->prs();
    const std::int64_t rate = mouse->configuration()->pr() == 500 ? 250 : 500;
    const std::size_t mark = requestLog().size();
    tapWindowAt(&harness.window,
                trackPoint(&harness.window, page->prConfiguration()->slider(),
                           fractionSelecting(false, false, double(prs.front()),
                                             double(prs.back()), double(rate))));
    drain();
    const Sent sent = sentSince(mark);
    ASSERT_EQ(sent.sets.size(), 1u) << sent.text;
    EXPECT_EQ(sent.sets[0]["export"], "MousePollingRate");
    EXPECT_EQ(sent.sets[0]["args"][2], std::to_string(rate)) << sent.text;
    expectSavedOnlyInGaming(sent);
    EXPECT_EQ(mouse->configuration()->pr(), rate);
}

// A brightness press on the keyboard: one KeyboardRGB "set" that differs only in brightness.
TEST_F(DeviceScreensTest, KeyboardBrightnessSendsOneSet) {
    auto keyboard =
        std::dynamic_pointer_cast<orrisk::Keyboard>(connected(orrisk::PeripheralType::keyboard));
    PageHarness harness(keyboard);
    auto* page = dynamic_cast<KeyboardScreen*>(harness.page);
    const auto before = keyboard->configuration()->rgb();
    const auto levels = keyboard->currentModeOptions()->brightnesses();
    ASSERT_GE(levels.size(), 2u);
    const std::int64_t level = before->brightness() == levels.back() ? levels.front()
                                                                      : levels.back();
    const std::size_t mark = requestLog().size();
    tapWindowAt(&harness.window,
                trackPoint(&harness.window, page->rgbConfiguration()->brightnessSlider(),
                           level == levels.back() ? 1.0 : 0.0));
    drain();
    const Sent sent = sentSince(mark);
    ASSERT_EQ(sent.sets.size(), 1u) << sent.text;
    const json& args = sent.sets[0]["args"];
    EXPECT_EQ(sent.sets[0]["export"], "KeyboardRGB");
    EXPECT_EQ(args[2], before->mode());
    EXPECT_EQ(args[3], before->stringifiedColors().value_or(""));
    EXPECT_EQ(args[5], level) << sent.text;
    expectSavedOnlyInGaming(sent);
}

// Three quick key presses on a slider: the thumb follows each, and one request with the last
// value goes out once the keys have been released.
TEST_F(DeviceScreensTest, KeyBurstSendsItsLastValueOnly) {
    auto keyboard =
        std::dynamic_pointer_cast<orrisk::Keyboard>(connected(orrisk::PeripheralType::keyboard));
    PageHarness harness(keyboard);
    auto* page = dynamic_cast<KeyboardScreen*>(harness.page);
    ui::VTSlider* slider = page->rgbConfiguration()->brightnessSlider();
    slider->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), slider);
    QTest::keyClick(slider, Qt::Key_Home);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !slider->isStepping(); }, 5000));
    drain();
    const std::size_t mark = requestLog().size();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(testing::pressKey(Qt::Key_Right));
    EXPECT_EQ(slider->currentValue(), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !slider->isStepping(); }, 5000));
    drain();
    const Sent sent = sentSince(mark);
    ASSERT_EQ(sent.sets.size(), 1u) << sent.text;
    EXPECT_EQ(sent.sets[0]["args"][5], 4) << sent.text;
}

// The microphone's "MUTE": one Headset "set" of "mic_mute".
TEST_F(DeviceScreensTest, MicMuteToggleSendsOneSet) {
    auto headset =
        std::dynamic_pointer_cast<orrisk::Headset>(connected(orrisk::PeripheralType::headset));
    PageHarness harness(headset);
    auto* page = dynamic_cast<HeadsetScreen*>(harness.page);
    const bool muted = headset->configuration()->mic()->mute();
    const std::size_t mark = requestLog().size();
    ui::VTCheckbox* box = page->micConfiguration()->muteBox();
    tapWindowAt(&harness.window, box->mapTo(&harness.window, QPoint(8, 8)));
    drain();
    const Sent sent = sentSince(mark);
    ASSERT_EQ(sent.sets.size(), 1u) << sent.text;
    EXPECT_EQ(sent.sets[0]["export"], "Headset");
    EXPECT_EQ(sent.sets[0]["args"][1], "mic_mute");
    EXPECT_EQ(sent.sets[0]["args"][2], muted ? 0 : 1) << sent.text;
    expectSavedOnlyInGaming(sent);
    EXPECT_EQ(box->value(), !muted);
}

// The speaker volume released at 65 and "MUTE" toggled at once after: two requests, the second
// built on the first, so 65 is kept; the number follows the drag before anything is sent.
TEST_F(DeviceScreensTest, SpeakerVolumeThenMuteKeepsTheVolume) {
    auto headset =
        std::dynamic_pointer_cast<orrisk::Headset>(connected(orrisk::PeripheralType::headset));
    PageHarness harness(headset);
    auto* page = dynamic_cast<HeadsetScreen*>(harness.page);
    auto* speaker = page->speakerConfiguration();
    ui::VTSlider* slider = speaker->volume().slider();
    const bool muted = headset->configuration()->speaker()->mute();
    ASSERT_NE(headset->configuration()->speaker()->volume(), 65);
    const std::size_t mark = requestLog().size();

    const QPoint from = trackPoint(&harness.window, slider, slider->dxPercentage());
    const QPoint to = trackPoint(&harness.window, slider, 0.65);
    QWidget* grabbed = testing::widgetAt(&harness.window, from);
    ASSERT_EQ(grabbed, slider);
    testing::sendMouse(slider, QEvent::MouseButtonPress, slider->mapFrom(&harness.window, from));
    testing::sendMouse(slider, QEvent::MouseMove, slider->mapFrom(&harness.window, to));
    EXPECT_EQ(speaker->volume().text()->text(), QStringLiteral("VOLUME: 65"));
    EXPECT_TRUE(sentSince(mark).sets.empty());
    testing::sendMouse(slider, QEvent::MouseButtonRelease, slider->mapFrom(&harness.window, to));
    tapWindowAt(&harness.window, speaker->muteBox()->mapTo(&harness.window, QPoint(8, 8)));
    drain();

    const Sent sent = sentSince(mark);
    ASSERT_EQ(sent.sets.size(), 2u) << sent.text;
    EXPECT_EQ(sent.sets[0]["args"], json::array({"set", "volume", 65})) << sent.text;
    EXPECT_EQ(sent.sets[1]["args"], json::array({"set", "mute", muted ? 0 : 1})) << sent.text;
    expectSavedOnlyInGaming(sent);
    const json speakerSaved = savedConfiguration(sent.saves.back(), "3000:0002")["speaker"];
    EXPECT_EQ(speakerSaved["volume"], 65);
    EXPECT_EQ(speakerSaved["mute"], muted ? 0 : 1);
    EXPECT_EQ(speaker->_currentVolume(), 65);
}

// After another profile is applied, the rebuilt page's mode dropdown shows that profile's mode:
// the dropdown is keyed by the mode, while the other controls are handed their values in place.
TEST_F(DeviceScreensTest, ModeDropdownFollowsAnAppliedProfile) {
    auto keyboard =
        std::dynamic_pointer_cast<orrisk::Keyboard>(connected(orrisk::PeripheralType::keyboard));
    PageHarness harness(keyboard);
    auto* page = dynamic_cast<KeyboardScreen*>(harness.page);
    auto* panel = page->rgbConfiguration();
    const std::string mode = keyboard->configuration()->rgb()->mode();
    const std::string other = mode == "breathing" ? "static" : "breathing";
    ui::VTSlider* brightness = panel->brightnessSlider();

    // The user opens the menu and picks the mode already shown: the dropdown keeps its state.
    ui::VTDropdown* before = panel->modeDropdown();
    page->setPeripheral(keyboard);
    EXPECT_EQ(panel->modeDropdown(), before);

    orrisk::PeripheralConfigurationMap entries;
    entries.set(keyboard, std::make_shared<const orrisk::KeyboardConfiguration>(
                              std::make_shared<const orrisk::KeyboardRGB>(
                                  other, nullptr, std::nullopt, std::nullopt)));
    orrisk::Profile party(2, "Party", 2, false, entries);
    orrisk::peripheralsManager->applyProfile(party);
    page->setPeripheral(keyboard);  // what the main screen does when the state notifies
    EXPECT_EQ(panel->modeDropdown()->selectedOption(), QString::fromStdString(other));
    EXPECT_NE(panel->modeDropdown(), before);
    EXPECT_EQ(panel->brightnessSlider(), brightness);
    drain();
    EXPECT_EQ(panel->modeDropdown()->selectedOption(), QString::fromStdString(other));
}

// A failed update (options offering no lighting mode cannot correct a configuration) ends that
// operation: the failure goes to the task reporter, nothing is written or saved, the page stays.
TEST_F(DeviceScreensTest, FailedUpdateEndsOnlyThatOperation) {
    auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(connected(orrisk::PeripheralType::mouse));
    PageHarness harness(mouse);
    auto* page = dynamic_cast<MouseScreen*>(harness.page);
    const auto options = mouse->configurationOptions();
    mouse->setConfiguration(nullptr, std::make_shared<const orrisk::MouseConfigurationOptions>(
                                         std::make_shared<const orrisk::MouseRGBOptions>(
                                             options->rgb()->colors(),
                                             std::vector<std::shared_ptr<const orrisk::RGBMode>>{}),
                                         options->prs(), options->dpi()));
    int failures = 0;
    const auto previous = orrisk::setTaskErrorReporter([&](std::exception_ptr) { ++failures; });
    const std::size_t mark = requestLog().size();
    tapWindowAt(&harness.window,
                trackPoint(&harness.window, page->prConfiguration()->slider(), 0.0));
    drain();
    orrisk::setTaskErrorReporter(previous);
    mouse->setConfiguration(nullptr, options);

    EXPECT_EQ(failures, 1);
    const Sent sent = sentSince(mark);
    EXPECT_TRUE(sent.sets.empty()) << sent.text;
    EXPECT_TRUE(sent.saves.empty()) << sent.text;
    EXPECT_TRUE(page->isVisible());
}

// Obvious faults of what a device reports show something sound: a headset setting missing from
// the options leaves its number without a slider (the speaker's "volume" would fall back to the
// microphone's setting of that name; the channel volumes have none); a lighting mode that is not
// offered shows the dropdown alone.
TEST_F(DeviceScreensTest, MissingOptionsShowSomethingSound) {
    auto headset =
        std::dynamic_pointer_cast<orrisk::Headset>(connected(orrisk::PeripheralType::headset));
    const auto options = headset->configurationOptions();
    std::vector<std::shared_ptr<const orrisk::Setting>> speaker;
    for (const auto& setting : options->speaker()) {
        if (setting->key() != "left_channel_volume") speaker.push_back(setting);
    }
    headset->setConfiguration(nullptr, std::make_shared<const orrisk::HeadsetConfigurationOptions>(
                                           speaker, options->mic()));
    {
        PageHarness harness(headset);
        auto* page = dynamic_cast<HeadsetScreen*>(harness.page);
        const auto& left = page->speakerConfiguration()->leftVolume();
        EXPECT_FALSE(left.slider()->isVisible());
        EXPECT_EQ(left.text()->text(),
                  QStringLiteral("LEFT VOLUME: %1")
                      .arg(headset->configuration()->speaker()->leftChannelVolume()));
        EXPECT_TRUE(page->speakerConfiguration()->rightVolume().slider()->isVisible());
    }
    headset->setConfiguration(nullptr, options);

    auto keyboard =
        std::dynamic_pointer_cast<orrisk::Keyboard>(connected(orrisk::PeripheralType::keyboard));
    const auto stored = keyboard->configuration();
    keyboard->setConfiguration(std::make_shared<const orrisk::KeyboardConfiguration>(
        std::make_shared<const orrisk::KeyboardRGB>("no_such_mode", nullptr, 3, 3)));
    {
        PageHarness harness(keyboard);
        auto* panel = dynamic_cast<KeyboardScreen*>(harness.page)->rgbConfiguration();
        EXPECT_EQ(panel->modeDropdown()->selectedOption(), QStringLiteral("no_such_mode"));
        EXPECT_TRUE(panel->colorPickers().empty());
        EXPECT_FALSE(panel->brightnessSlider()->isVisible());
        EXPECT_FALSE(panel->speedSlider()->isVisible());
    }
    keyboard->setConfiguration(stored);
}

// ---- Timing: what happens between a change and its write, and kept pages ------------------

// The keyboard page kept for a second keyboard whose palette has as many colours as the first's
// shows and sends the second's colours.
TEST_F(DeviceScreensTest, AKeptKeyboardPageTakesTheNextKeyboardsPalette) {
    auto first = connectedById("2000:0002");
    auto second = std::dynamic_pointer_cast<orrisk::Keyboard>(connectedById("2000:0003"));
    ASSERT_TRUE(first && second);
    PageHarness harness(first);
    auto* page = dynamic_cast<KeyboardScreen*>(harness.page);
    page->setPeripheral(second);  // as the device area hands its kept page another keyboard
    std::vector<QRgb> palette;
    for (std::int64_t color : second->configurationOptions()->rgb()->colors()) {
        palette.push_back(device_page::toRgb(color));
    }
    ASSERT_EQ(page->rgbConfiguration()->colorPickers().size(), 1u);
    ui::VTDiscreteColorPicker* picker = page->rgbConfiguration()->colorPickers().at(0);
    EXPECT_EQ(picker->colors(), palette);

    const std::size_t mark = requestLog().size();
    ui::ColorBox* third = picker->boxes().at(2);
    tapWindowAt(&harness.window, third->mapTo(&harness.window, third->rect().center()));
    drain();
    const Sent sent = sentSince(mark);
    ASSERT_EQ(sent.sets.size(), 1u) << sent.text;
    EXPECT_EQ(sent.sets[0]["args"][0], "2000:0003") << sent.text;
    EXPECT_EQ(sent.sets[0]["args"][3], "808080") << sent.text;
}

// A change is recorded in the profile selected when it was made, even when a chip selects
// another one within the 100 ms before the write.
TEST_F(DeviceScreensTest, AChangeIsRecordedInTheProfileSelectedWhenItWasMade) {
    auto& state = AppState::instance();
    const auto gaming = state.selectedProfile();
    ASSERT_EQ(gaming->id(), 1);
    auto party = orrisk::Profile::fromPeripherals(2, "Party", {}, 2);
    orrisk::peripheralsManager->saveProfile(party).detach();
    auto reload = state.reload(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reload.isReady(); }, 5000));
    std::shared_ptr<orrisk::Profile> listedParty;
    for (const auto& profile : *state.profiles()) {
        if (profile->id() == 2) listedParty = profile;
    }
    ASSERT_TRUE(listedParty);

    auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(connected(orrisk::PeripheralType::mouse));
    PageHarness harness(mouse);
    auto* page = dynamic_cast<MouseScreen*>(harness.page);
    ui::VTSlider* slider = page->prConfiguration()->slider();
    const bool atTop = slider->currentValue() == slider->maximum();
    const std::size_t mark = requestLog().size();
    {
        ManualClock clock;
        tapWindowAt(&harness.window, trackPoint(&harness.window, slider, atTop ? 0.0 : 1.0));
        const std::int64_t rate = std::llround(slider->currentValue());
        state.setSelectedProfile(listedParty);  // a chip clicked before the write
        clock.advance(100);
        const Sent sent = sentSince(mark);
        ASSERT_EQ(sent.saves.size(), 1u) << sent.text;
        EXPECT_EQ(sent.saves[0]["id"], 1) << sent.text;
        EXPECT_EQ(savedConfiguration(sent.saves[0], mouse->id())["pr"], rate) << sent.text;
    }
    state.setSelectedProfile(gaming);
}

// "Set to default" (or any profile) sets the mouse's stages at once and rebuilds the page only
// after the write: a DPI edit in between builds on the stages set, not on those shown before.
TEST_F(DeviceScreensTest, ADpiEditBeforeTheRebuildKeepsTheStagesSetMeanwhile) {
    auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(connected(orrisk::PeripheralType::mouse));
    PageHarness harness(mouse);
    auto* page = dynamic_cast<MouseScreen*>(harness.page);
    const auto options = mouse->configurationOptions()->dpi();
    const std::size_t mark = requestLog().size();
    ManualClock clock;
    orrisk::peripheralsManager
        ->update(mouse,
                 mouse->configuration()->copyWith(
                     {.dpi = orrisk::MouseDPI::fromString("ff00ff:400,00ffff:900,ffffff:1800")}),
                 orrisk::PeripheralsManager::Source::profile)
        .detach();
    ui::VTLogSlider* third = page->dpiConfiguration()->slider(2);
    tapWindowAt(&harness.window,
                trackPoint(&harness.window, third,
                           fractionSelecting(true, true, double(options->min()),
                                             double(options->max()), 2400)));
    const std::string value = std::to_string(std::llround(third->currentValue()));
    clock.advance(100);
    const Sent sent = sentSince(mark);
    ASSERT_FALSE(sent.sets.empty()) << sent.text;
    EXPECT_EQ(sent.sets.back()["export"], "MouseDPI") << sent.text;
    EXPECT_EQ(sent.sets.back()["args"][2], "ff00ff:400,00ffff:900,ffffff:" + value) << sent.text;
}

// The keyboard in "static" with a red colour, written and shown.
void setStaticRed(const std::shared_ptr<orrisk::Keyboard>& keyboard) {
    orrisk::peripheralsManager
        ->update(keyboard,
                 std::make_shared<const orrisk::KeyboardConfiguration>(
                     std::make_shared<const orrisk::KeyboardRGB>(
                         "static",
                         std::make_shared<const std::vector<std::int64_t>>(
                             std::vector<std::int64_t>{0xFFFF0000}),
                         std::nullopt, 3)),
                 orrisk::PeripheralsManager::Source::profile)
        .detach();
}

QPoint boxCentre(QWidget* window, ui::VTDiscreteColorPicker* picker, QRgb color) {
    for (ui::ColorBox* box : picker->boxes()) {
        if (box->color() == color) return box->mapTo(window, box->rect().center());
    }
    ADD_FAILURE() << "no dot of this colour";
    return {};
}

// A choice undone before any rebuild showed it (the user picks green, then a profile puts red
// back): the rebuild shows red, in the dots and in the mode dropdown alike.
TEST_F(DeviceScreensTest, ControlsShowTheConfigurationTheyAreGivenAfterAnUndoneChoice) {
    auto keyboard =
        std::dynamic_pointer_cast<orrisk::Keyboard>(connected(orrisk::PeripheralType::keyboard));
    PageHarness harness(keyboard);
    auto* page = dynamic_cast<KeyboardScreen*>(harness.page);
    auto* panel = page->rgbConfiguration();
    ManualClock clock;
    setStaticRed(keyboard);
    clock.advance(100);
    page->setPeripheral(keyboard);

    ui::VTDiscreteColorPicker* picker = panel->colorPickers().at(0);
    tapWindowAt(&harness.window, boxCentre(&harness.window, picker, 0xFF00FF00));
    ASSERT_EQ(picker->selectedColor(), 0xFF00FF00u);
    setStaticRed(keyboard);
    page->setPeripheral(keyboard);
    EXPECT_EQ(picker->selectedColor(), 0xFFFF0000u);

    ui::VTDropdown* dropdown = panel->modeDropdown();
    dropdown->choose(static_cast<int>(dropdown->options().indexOf(QStringLiteral("breathing"))));
    ASSERT_EQ(dropdown->selectedOption(), QStringLiteral("breathing"));
    setStaticRed(keyboard);
    page->setPeripheral(keyboard);
    EXPECT_EQ(panel->modeDropdown()->selectedOption(), QStringLiteral("static"));
}

// A colour tapped on a picker of the mode shown before a mode change that no rebuild has shown
// yet belongs to another mode's spot: it is ignored, and only the mode change reaches the device.
TEST_F(DeviceScreensTest, ATapOnAPickerOfThePreviousModeIsIgnored) {
    auto keyboard =
        std::dynamic_pointer_cast<orrisk::Keyboard>(connected(orrisk::PeripheralType::keyboard));
    PageHarness harness(keyboard);
    auto* page = dynamic_cast<KeyboardScreen*>(harness.page);
    auto* panel = page->rgbConfiguration();
    ManualClock clock;
    setStaticRed(keyboard);
    clock.advance(100);
    page->setPeripheral(keyboard);
    ui::VTDiscreteColorPicker* stale = panel->colorPickers().at(0);

    const std::size_t mark = requestLog().size();
    ui::VTDropdown* dropdown = panel->modeDropdown();
    dropdown->choose(static_cast<int>(dropdown->options().indexOf(QStringLiteral("breathing"))));
    tapWindowAt(&harness.window, boxCentre(&harness.window, stale, 0xFF00FF00));
    clock.advance(100);
    const Sent sent = sentSince(mark);
    ASSERT_EQ(sent.sets.size(), 1u) << sent.text;
    EXPECT_EQ(sent.sets[0]["args"][2], "breathing") << sent.text;
    EXPECT_EQ(sent.sets[0]["args"][3], "ff0000") << sent.text;
}

}  // namespace
}  // namespace veltrim
