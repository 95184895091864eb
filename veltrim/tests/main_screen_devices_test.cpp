// The main screen with the stand-in library's demo devices (a mouse, a keyboard, a headset): the
// normal layout, both menus, the profile editor and the keyed rebuilds. The tests share one
// library and one store; each sets the stored profiles it needs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QHelpEvent>
#include <QToolTip>
#include <QtMath>
#include <functional>
#include <nlohmann/json.hpp>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "domain/peripherals/rgb/mouse_rgb_options.h"
#include "image_gate.h"
#include "presentation/background_images.h"
#include "presentation/device_page.h"
#include "presentation/device_area.h"
#include "presentation/device_screen.h"
#include "fake_device_screen.h"
#include "presentation/main_screen.h"
#include "presentation/peripherals_menu.h"
#include "presentation/profiles/profile_chip.h"
#include "presentation/profiles/profile_editor.h"
#include "presentation/profiles_menu.h"
#include "presentation/shared/button.h"
#include "presentation/shared/menu_button.h"
#include "presentation/shared/notice.h"
#include "presentation/mouse/mouse_screen.h"
#include "presentation/mouse/pr_configuration.h"
#include "utils/errors.h"
#include "vt_slider.h"
#include "presentation/shared/save_button.h"
#include "presentation/shared/title_strip.h"
#include "presentation/shared/window_buttons.h"
#include "qt_scheduler.h"
#include "screen_fixture.h"
#include "version_reader.h"
#include "vt_popup.h"
#include "vt_text_controller.h"
#include "vt_text_field.h"

namespace veltrim {
namespace {

using testing::settle;
using testing::state;

using Json = nlohmann::ordered_json;

struct StoredProfile {
    std::int64_t id;
    std::int64_t priority;
    bool locked = false;
    // Demo devices the profile holds a configuration for (their current one), by list position.
    std::vector<int> devices = {};
    std::string name = "";
};

std::shared_ptr<orrisk::DynamicLibraryClient> client() {
    return orrisk::peripheralsManager->client();
}

Json storedProfiles() {
    const orrisk::Response stored = client()->profile("get", std::nullopt, std::nullopt);
    return stored.success() ? Json::parse(stored.message()) : Json::array();
}

const Json* storedProfile(std::int64_t id) {
    static Json all;
    all = storedProfiles();
    for (const auto& profile : all) {
        if (profile.at("id") == id) return &profile;
    }
    return nullptr;
}

// Runs the event loop until the core's scheduled work (a reload, the delayed device writes and
// what they start) has run, then the rebuilds it posted.
// Reloads the profiles and waits for the reload's notification and the rebuild it asks for,
// however busy the machine.
void reloadProfiles() {
    bool notified = false;
    const auto token = state().addListener([&] { notified = true; });
    state().reload(true).detach();
    const bool done = QTest::qWaitFor([&] { return notified; }, 5000);
    state().removeListener(token);
    ASSERT_TRUE(done) << "the reload never notified";
    settle();
}

// Replaces the stored profiles and reloads them; the default profile (locked, id 0) stays in front.
void storeProfiles(const std::vector<StoredProfile>& profiles) {
    for (const auto& profile : storedProfiles()) {
        client()->profile("delete", profile.at("id").get<std::int64_t>(), std::nullopt);
    }
    const auto& peripherals = *state().peripherals();
    for (const StoredProfile& stored : profiles) {
        std::vector<std::shared_ptr<orrisk::Peripheral>> covered;
        for (int index : stored.devices) covered.push_back(peripherals[index]);
        auto profile = orrisk::Profile::fromPeripherals(
            stored.id, stored.name.empty() ? "Profile " + std::to_string(stored.id) : stored.name,
            covered, stored.priority);
        Json json = Json::parse(profile->toString());
        json["is_locked"] = stored.locked;
        ASSERT_TRUE(client()->profile("save", stored.id, json.dump()).success());
    }
    reloadProfiles();
}

class DevicesScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::startCore(QString());
        state().setSelectedPeripheral(*state().peripherals()->at(0));
        screen = std::make_unique<MainScreen>(std::nullopt);
        screen->resize(1400, 800);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        settle();
    }
    void TearDown() override {
        while (ui::VTPopup::closeTopmost(screen.get())) {
        }
        screen.reset();
        settle();
    }

    PeripheralsMenu* peripheralsMenu() const { return screen->peripheralsMenu(); }
    ProfilesMenu* profilesMenu() const { return screen->profilesMenu(); }

    std::unique_ptr<MainScreen> screen;
};

void hover(QWidget* widget, QPoint at) {
    QTest::mouseMove(widget, at);
    QEnterEvent enter(at, widget->mapTo(widget->window(), at), widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &enter);
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

TEST(DevicesMainScreenTest, ShowsTheBackgroundImageAndTheVersionText) {
    testing::startCore(QString());
    VersionReader::registerReader(
        [] { return std::optional<std::string>("2.6.0-beta.0+build.3"); });

    MainScreen screen(std::nullopt);
    screen.resize(1400, 800);
    screen.show();
    EXPECT_EQ(screen.view(), MainScreen::View::devices);
    EXPECT_NE(screen.findChild<QWidget*>(QStringLiteral("normalLayout")), nullptr);
    EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("emptyState")), nullptr);

    const auto* version = screen.findChild<QLabel*>(QStringLiteral("versionText"));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), QStringLiteral("v2.6.0-beta.0"));
    EXPECT_EQ(version->palette().color(QPalette::WindowText).rgba(), 0xFF70757Bu);
    const QRect box = version->geometry();
    EXPECT_EQ(box.left(), 16);
    EXPECT_EQ(screen.height() - (box.top() + box.height()), 16);

    // The first image, scaled to cover the window, is what the window shows outside the panels.
    const QImage image = screen.grab().toImage();
    const QImage& cover = screen.backgroundImages()->cover();
    ASSERT_EQ(cover.size(), QSize(1400, 800));
    EXPECT_EQ(image.pixel(900, 600), cover.pixel(900, 600));

    // Resized, the text keeps its place at the bottom edge.
    screen.resize(1600, 900);
    EXPECT_EQ(900 - version->geometry().bottom() - 1, 16);
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// At start-up the screen is built and drawn before any image is decoded (the gate stays closed
// until the window's first frame): the background colour shows, the panels are tinted only and
// the device picture keeps its place from the file's header. Opening the gate repaints the
// layout and the panels with the image, at the window's size by then, and loads the picture.
TEST(DevicesMainScreenTest, ImagesWaitForTheGateAndComeWhenItOpens) {
    testing::startCore(QString());
    state().setSelectedPeripheral(*state().peripherals()->at(0));
    ImageGate::instance().close();
    struct Reopen {
        ~Reopen() { ImageGate::instance().open(); }
    } reopen;
    MainScreen screen(std::nullopt);
    screen.resize(1280, 720);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    settle();

    EXPECT_TRUE(screen.backgroundImages()->cover().isNull());
    auto* page = dynamic_cast<device_page::DevicePage*>(screen.deviceArea()->page());
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->picture()->isLoaded());
    const QSizeF pictureSize = page->picture()->naturalSize();
    EXPECT_FALSE(pictureSize.isEmpty());
    const QPoint outsideThePanels(600, 700);
    EXPECT_EQ(screen.grab().toImage().pixel(outsideThePanels), 0xFF212427u);

    auto* layer = screen.findChild<QWidget*>(QStringLiteral("normalLayout"));
    ASSERT_TRUE(layer);
    PaintCounter layerPaints(layer);
    PaintCounter panelPaints(screen.peripheralsMenu());
    screen.resize(1400, 800);
    settle();
    layerPaints.paints = panelPaints.paints = 0;
    ImageGate::instance().open();
    settle();
    EXPECT_GT(layerPaints.paints, 0);
    EXPECT_GT(panelPaints.paints, 0);
    const QImage& cover = screen.backgroundImages()->cover();
    ASSERT_EQ(cover.size(), QSize(1400, 800));
    EXPECT_EQ(screen.grab().toImage().pixel(outsideThePanels), cover.pixel(outsideThePanels));
    EXPECT_TRUE(page->picture()->isLoaded());
    EXPECT_EQ(page->picture()->naturalSize(), pictureSize);
}

TEST_F(DevicesScreenTest, LaysOutTheNormalLayout) {
    ASSERT_EQ(screen->view(), MainScreen::View::devices);
    const QRect menu = peripheralsMenu()->geometry();
    EXPECT_EQ(menu.left(), 0);
    EXPECT_EQ(menu.width(), 256);
    EXPECT_NEAR(menu.center().y(), 400, 1);
    EXPECT_EQ(screen->deviceArea()->geometry(), QRect(256, 0, 1144, 800));
    EXPECT_EQ(screen->refreshControl()->geometry(), QRect(16, 16, 32, 32));
    EXPECT_EQ(screen->backgroundTap()->geometry(), QRect(1368, 768, 32, 32));
    EXPECT_EQ(screen->windowButtons()->geometry().topRight(), QPoint(1399, 0));
    EXPECT_EQ(screen->titleStrip()->geometry(),
              QRect(0, 0, 1400 - screen->windowButtons()->width(), 32));
    ASSERT_NE(profilesMenu(), nullptr);
    EXPECT_EQ(profilesMenu()->geometry().top(), 0);
    EXPECT_NEAR(profilesMenu()->geometry().center().x(), 700, 1);

    // Rows in list order, with the kind's icon; the first device selected.
    const auto& rows = peripheralsMenu()->rows();
    ASSERT_EQ(rows.size(), 3u);
    const Icon icons[] = {Icon::mouse, Icon::keyboard, Icon::headset};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i]->text().toStdString(), state().peripherals()->at(i)->name());
        EXPECT_EQ(rows[i]->icon(), icons[i]);
    }
    EXPECT_EQ(peripheralsMenu()->rowKeys(),
              (std::vector<QString>{"button-0-true", "button-1-false", "button-2-false"}));
    EXPECT_EQ(rows[0]->colors().container, 0xFFED2738u);
    EXPECT_EQ(peripheralsMenu()->findChild<QLabel*>("peripheralsTitle")->text(), "PERIPHERALS");

    // The frosted panel shows the background blurred and tinted, not a flat fill.
    const QImage shot = screen->grab().toImage();
    const QColor inPanel = shot.pixelColor(200, menu.top() + 10);
    const QColor tintOnly = QColor::fromRgbF(0.5f * 0x31 / 255.f, 0.5f * 0x34 / 255.f,
                                             0.5f * 0x36 / 255.f);
    EXPECT_NE(inPanel.rgb(), tintOnly.rgb());
}

// The title strip lies under the device area and the profiles menu: a drag there that nothing
// above takes moves the window, a double click maximises; the panels take their own presses. The
// window buttons in the device area's top corner take clicks, as the real window delivers them.
TEST_F(DevicesScreenTest, TheWindowChromeTakesWhatNothingAboveTakes) {
    static std::vector<std::string> calls;
    calls.clear();
    static const VeltrimWindowOperations fake = {
        [] { calls.push_back("move"); },     [] { calls.push_back("minimize"); },
        [] { calls.push_back("maximize"); }, [] { calls.push_back("close"); },
        [] { return false; },                [] { return 32; },
    };
    WindowFrame::setOperationsForTesting(&fake);
    const QPoint profilesPanel(profilesMenu()->geometry().center().x(), 4);
    auto buttonAt = [&](WindowButton::Kind kind) {
        WindowButton* button = screen->windowButtons()->button(kind);
        return button->mapTo(screen.get(), button->rect().center());
    };
    enum class Gesture { click, drag, doubleClick };
    struct Case {
        const char* name;
        QPoint at;
        Gesture gesture;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"drag on the strip over the device area", {900, 10}, Gesture::drag, {"move"}},
        {"click there", {900, 10}, Gesture::click, {}},
        {"double click there", {900, 10}, Gesture::doubleClick, {"maximize"}},
        {"drag on the strip left of the device area", {150, 20}, Gesture::drag, {"move"}},
        {"drag on the device area below the strip", {900, 200}, Gesture::drag, {}},
        {"drag on the profiles panel over the strip", profilesPanel, Gesture::drag, {}},
        {"minimise", buttonAt(WindowButton::Kind::minimize), Gesture::click, {"minimize"}},
        {"maximise", buttonAt(WindowButton::Kind::maximize), Gesture::click, {"maximize"}},
        {"close", buttonAt(WindowButton::Kind::close), Gesture::click, {"close"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        // Delivered to the widget the window would pick, then handed on as the toolkit does.
        QWidget* target = screen->childAt(c.at);
        ASSERT_NE(target, nullptr) << c.name;
        const QPoint local = target->mapFrom(screen.get(), c.at);
        switch (c.gesture) {
            case Gesture::click:
                QTest::mouseClick(target, Qt::LeftButton, {}, local);
                break;
            case Gesture::doubleClick:
                QTest::mouseClick(target, Qt::LeftButton, {}, local);
                QTest::mouseDClick(target, Qt::LeftButton, {}, local);
                break;
            case Gesture::drag: {
                QTest::mousePress(target, Qt::LeftButton, {}, local);
                const QPointF to = QPointF(local) + QPointF(40, 20);
                QMouseEvent move(QEvent::MouseMove, to, target->mapToGlobal(to), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(target, &move);
                QTest::mouseRelease(target, Qt::LeftButton, {}, to.toPoint());
                break;
            }
        }
        EXPECT_EQ(calls, c.calls) << c.name;
    }
    WindowFrame::setOperationsForTesting(nullptr);
}

TEST_F(DevicesScreenTest, ASelectionClickReplacesOnlyTheRowsWhoseKeyChanged) {
    const auto rowsBefore = peripheralsMenu()->rows();
    QPointer<PeripheralsMenu> menuBefore = peripheralsMenu();
    hover(rowsBefore[1], QPoint(20, 20));
    ASSERT_TRUE(rowsBefore[1]->isHovered());
    hover(rowsBefore[2], QPoint(20, 20));
    ASSERT_TRUE(rowsBefore[2]->isHovered());

    QTest::mouseClick(rowsBefore[1], Qt::LeftButton);
    settle();

    EXPECT_FALSE(menuBefore.isNull()) << "same list, same menu";
    const auto& rows = peripheralsMenu()->rows();
    EXPECT_EQ(state().selectedPeripheral(), state().peripherals()->at(1));
    EXPECT_EQ(peripheralsMenu()->rowKeys(),
              (std::vector<QString>{"button-0-false", "button-1-true", "button-2-false"}));
    // Rows 0 and 1 are new (hover dropped); row 2 kept its identity and its hover.
    EXPECT_NE(rows[0], rowsBefore[0]);
    EXPECT_NE(rows[1], rowsBefore[1]);
    EXPECT_FALSE(rows[1]->isHovered());
    EXPECT_TRUE(rows[1]->isSelected());
    EXPECT_EQ(rows[2], rowsBefore[2]);
    EXPECT_TRUE(rows[2]->isHovered());

    // The selected row ignores clicks.
    int notifications = 0;
    const auto token = state().addListener([&] { ++notifications; });
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_EQ(notifications, 0);
    state().removeListener(token);
}

TEST_F(DevicesScreenTest, SetToDefaultOnlyForAnUnlockedProfileAndASelectedPeripheral) {
    storeProfiles({{5, 1}});
    struct Case {
        const char* name;
        std::int64_t profileId;  // -1: none selected
        int peripheral;          // -1: none selected
        bool shown;
    };
    const Case cases[] = {
        {"locked profile", 0, 0, false},
        {"no profile", -1, 0, false},
        {"no peripheral", 5, -1, false},
        {"unlocked profile and a peripheral", 5, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<orrisk::Profile> profile;
        for (const auto& p : *state().profiles()) {
            if (p->id() == c.profileId) profile = p;
        }
        state().setSelectedProfile(profile);
        state().setSelectedPeripheral(
            c.peripheral < 0 ? *orrisk::Peripheral::fromStrings("0:0", "none", "mouse")
                             : *state().peripherals()->at(c.peripheral));
        settle();
        EXPECT_EQ(screen->setToDefaultButton() != nullptr, c.shown);
    }
    // Bottom-centred in the device area, 32 px above the bottom edge.
    SaveButton* button = screen->setToDefaultButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry().bottom() + 1, 800 - 32);
    EXPECT_NEAR(button->geometry().center().x(), 256 + 1144 / 2, 1);
    EXPECT_EQ(button->button()->text(), QStringLiteral("Set to default"));

    // The headset takes the default profile's configuration in the selected profile, saved.
    QTest::mouseClick(button->button(), Qt::LeftButton);
    // Written after the manager's delay, then recorded.
    const std::string headsetId = state().peripherals()->at(2)->id();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const Json* saved = storedProfile(5);
            return saved != nullptr && saved->dump().find(headsetId) != std::string::npos;
        },
        5000));
}

TEST_F(DevicesScreenTest, FiveCornerTapsCycleTheBackgrounds) {
    QStringList shown;
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(screen->backgroundTap(), Qt::LeftButton);
        shown << BackgroundImages::relativePath(screen->backgroundImages()->index());
    }
    EXPECT_EQ(shown, (QStringList{"assets/images/bg 1.png", "assets/images/bg 2.png",
                                  "assets/images/bg 3.png", "assets/images/background.png",
                                  "assets/images/bg 1.png"}));
    // Each is an image of our own, drawn scaled to cover the window.
    EXPECT_FALSE(screen->backgroundImages()->cover().isNull());
    EXPECT_EQ(screen->backgroundImages()->cover().size(), QSize(1400, 800));
}

// The keyboard on the screen's own click targets: a chip applies and selects with Space, Return
// or Enter but not with a held key's repeats, and E or F2 opens its editor; the refresh control
// refreshes with Space, repeats included. The background corner is pointer only, with no hand;
// a chip shows the hand only while hovered.
TEST_F(DevicesScreenTest, TheScreensClickTargetsTakeTheirKeys) {
    storeProfiles({{5, 1}, {6, 2}});
    state().setSelectedProfile(state().profiles()->at(0));
    settle();
    auto chip = [&] { return profilesMenu()->chips().at(1); };
    auto key = [](QWidget* target, Qt::Key key, bool repeat) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(target, &press);
    };
    EXPECT_EQ(chip()->focusPolicy(), Qt::TabFocus);
    EXPECT_FALSE(chip()->testAttribute(Qt::WA_SetCursor));

    for (const Qt::Key activation : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(activation);
        key(chip(), activation, true);
        EXPECT_EQ(state().selectedProfile()->id(), 0) << "a repeat selects nothing";
        key(chip(), activation, false);
        EXPECT_EQ(state().selectedProfile()->id(), 6);
        state().setSelectedProfile(state().profiles()->at(0));
        settle();
    }
    for (const Qt::Key edit : {Qt::Key_E, Qt::Key_F2}) {
        key(chip(), edit, false);
        auto* popup = dynamic_cast<ui::VTPopup*>(ui::OverlayLayer::topmost(screen.get()));
        ASSERT_NE(popup, nullptr) << edit;
        auto* editor = dynamic_cast<ProfileEditor*>(popup->content());
        ASSERT_NE(editor, nullptr) << edit;
        EXPECT_EQ(editor->profile()->id(), 6);
        ui::VTPopup::closeTopmost(screen.get());
        settle();
    }
    EXPECT_EQ(state().selectedProfile()->id(), 0);

    QWidget* corner = screen->backgroundTap();
    EXPECT_EQ(corner->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(corner->testAttribute(Qt::WA_SetCursor));
    QWidget* refresh = screen->refreshControl();
    EXPECT_EQ(refresh->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(refresh->cursor().shape(), Qt::PointingHandCursor);
    key(refresh, Qt::Key_Space, true);
    EXPECT_TRUE(screen->isRefreshing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->isRefreshing(); }, 3000));
    settle();
}

struct ChipCase {
    const char* name;
    int unlocked;
    int chips;
    bool capped;
};

class ChipCountTest : public DevicesScreenTest, public ::testing::WithParamInterface<ChipCase> {};

TEST_P(ChipCountTest, ShowsTheFirstSevenUnlockedProfilesThenTheCapOrNewProfile) {
    const ChipCase& c = GetParam();
    std::vector<StoredProfile> profiles;
    // Stored from the largest priority down, so the menu's order is the sort's.
    for (int i = c.unlocked; i >= 1; --i) profiles.push_back({10 + i, i});
    storeProfiles(profiles);
    ASSERT_NE(profilesMenu(), nullptr);
    const auto& chips = profilesMenu()->chips();
    ASSERT_EQ(static_cast<int>(chips.size()), c.chips);
    for (int i = 0; i < c.chips; ++i) EXPECT_EQ(chips[i]->profile()->priority(), i + 1);
    EXPECT_EQ(profilesMenu()->capNote() != nullptr, c.capped);
    EXPECT_EQ(profilesMenu()->newProfileButton() != nullptr, !c.capped);
    if (c.capped) {
        EXPECT_EQ(profilesMenu()->capNote()->text(),
                  QStringLiteral("You reached maximum number of profiles"));
    } else {
        EXPECT_EQ(profilesMenu()->newProfileButton()->width(), 130);
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, ChipCountTest,
                         ::testing::Values(ChipCase{"LockedAndSeven", 7, 7, true},
                                           ChipCase{"LockedAndSix", 6, 6, false},
                                           ChipCase{"LockedAndNine", 9, 7, true},
                                           ChipCase{"LockedOnly", 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevicesScreenTest, AChipShowsItsBadgeOnHoverAndAClickAppliesAndSelectsIt) {
    client()->mousePR(state().peripherals()->at(0)->id(), "set", "1000");
    storeProfiles({{5, 1, false, {0}}, {6, 2, false, {0}}});
    // Profile 6 sets the mouse's polling rate to 500.
    auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(state().peripherals()->at(0));
    {
        Json json = Json::parse(state().profiles()->at(2)->toString());
        json["peripherals"][0]["configuration"]["pr"] = 500;
        client()->profile("save", 6, json.dump());
        reloadProfiles();
    }
    ProfileChip* chip = profilesMenu()->chips().at(1);
    ASSERT_EQ(chip->profile()->id(), 6);
    EXPECT_EQ(chip->outlineColor().rgba(), 0xFF70757Bu);
    EXPECT_FALSE(chip->badgeVisible());

    hover(chip, ProfileChip::boxRect().center());
    EXPECT_TRUE(chip->badgeVisible());
    EXPECT_EQ(chip->outlineColor().rgba(), 0xFFFFFFFFu);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(chip, &leave);
    EXPECT_FALSE(chip->badgeVisible());

    QTest::mouseClick(chip, Qt::LeftButton, {}, ProfileChip::boxRect().center());
    EXPECT_EQ(state().selectedProfile()->id(), 6);
    settle();
    ProfileChip* selected = profilesMenu()->chips().at(1);
    EXPECT_EQ(selected->outlineColor().rgba(), 0xFFED2738u);
    EXPECT_EQ(profilesMenu()->chips().at(0)->outlineColor().rgba(), 0xFF70757Bu);
    // Applied: the mouse's rate is written after the manager's delay.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return client()->mousePR(mouse->id(), "get", std::nullopt).message() == "500"; },
        5000));
}

TEST_F(DevicesScreenTest, TheBadgeOpensTheEditorAndOnlyThat) {
    storeProfiles({{5, 1}});
    state().setSelectedProfile(state().profiles()->at(0));
    settle();
    ProfileChip* chip = profilesMenu()->chips().at(0);
    hover(chip, ProfileChip::boxRect().center());
    QTest::mouseClick(chip, Qt::LeftButton, {}, ProfileChip::badgeRect().center());
    auto* popup = dynamic_cast<ui::VTPopup*>(ui::OverlayLayer::topmost(screen.get()));
    ASSERT_NE(popup, nullptr);
    auto* editor = dynamic_cast<ProfileEditor*>(popup->content());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->profile()->id(), 5);
    EXPECT_EQ(state().selectedProfile()->id(), 0) << "the badge does not select";
}

TEST_F(DevicesScreenTest, ChipNamesFollowTheSelectedDevice) {
    storeProfiles({{5, 1, false, {0}}, {6, 2, false, {1}}});
    const QRgb white = 0xFFFFFFFF, grey = 0xFF70757B;
    for (const auto& [device, five, six] :
         {std::tuple{0, white, grey}, std::tuple{1, grey, white}, std::tuple{2, grey, grey}}) {
        QTest::mouseClick(peripheralsMenu()->rows().at(device), Qt::LeftButton);
        settle();
        EXPECT_EQ(profilesMenu()->chips().at(0)->nameColor().rgba(), five) << device;
        EXPECT_EQ(profilesMenu()->chips().at(1)->nameColor().rgba(), six) << device;
    }
}

// The profiles menu goes (and its hover states with it) exactly when the list reads differently,
// whether the list was read again or changed in place; its key is always the list's text.
TEST_F(DevicesScreenTest, TheProfilesMenuIsReplacedExactlyWhenTheListTextChanges) {
    storeProfiles({{5, 1, false, {0, 2}}, {6, 2, false, {1}}});
    auto firstEntry = [] { return state().profiles()->at(1)->peripherals().entries().front(); };
    auto setFirstEntry = [&](const Json& configuration) {
        const auto [peripheral, old] = firstEntry();
        state().profiles()->at(1)->peripherals().set(
            peripheral, orrisk::Configuration::fromJson(configuration, peripheral->type()));
        state().notifyListeners();
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        bool replaced;
    };
    const Case cases[] = {
        {"read again, same text", [] { reloadProfiles(); }, false},
        {"selection moved", [] { state().setSelectedProfile(state().profiles()->at(2)); }, false},
        {"an entry swapped for one that reads the same",
         [&] { setFirstEntry(firstEntry().second->toJson()); }, false},
        {"an entry's configuration changed in place",
         [&] {
             Json configuration = firstEntry().second->toJson();
             configuration["pr"] = configuration["pr"] == 500 ? 1000 : 500;
             setFirstEntry(configuration);
         },
         true},
        {"an entry added in place",
         [] {
             const auto& keyboard = state().peripherals()->at(1);
             state().profiles()->at(1)->peripherals().set(keyboard,
                                                          keyboard->requireConfiguration());
             state().notifyListeners();
         },
         true},
        {"read again after the change was stored elsewhere",
         [] {
             Json json = Json::parse(state().profiles()->at(2)->toString());
             json["name"] = "Renamed";
             client()->profile("save", 6, json.dump());
             reloadProfiles();
         },
         true},
    };
    for (const Case& c : cases) {
        // Guarded: a new menu may well take the old one's address.
        QPointer<ProfilesMenu> before = profilesMenu();
        ASSERT_NE(before, nullptr);
        ProfileChip* chip = before->chips().at(0);
        hover(chip, ProfileChip::boxRect().center());
        c.change();
        settle();
        ASSERT_NE(profilesMenu(), nullptr) << c.name;
        EXPECT_EQ(before.isNull(), c.replaced) << c.name;
        EXPECT_TRUE(profilesMenu()->identityKey() == listTextForm(state().profiles().get()))
            << c.name;
        EXPECT_EQ(profilesMenu()->chips().at(0)->isHovered(), !c.replaced) << c.name;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(profilesMenu()->chips().at(0), &leave);
    }
}

// ---- the profile editor ----

ProfileEditor* openEditor(MainScreen& screen, std::shared_ptr<orrisk::Profile> profile) {
    ui::VTPopup::show(&screen, new ProfileEditor(std::move(profile)));
    auto* popup = dynamic_cast<ui::VTPopup*>(ui::OverlayLayer::topmost(&screen));
    return popup ? dynamic_cast<ProfileEditor*>(popup->content()) : nullptr;
}

struct OpeningCase {
    const char* name;
    std::vector<StoredProfile> stored;
    std::int64_t newId;
    std::int64_t newPriority;
};

class EditorOpeningTest : public DevicesScreenTest,
                          public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(EditorOpeningTest, ANewProfileGetsTheNextIdAndPriority) {
    storeProfiles(GetParam().stored);
    QTest::mouseClick(profilesMenu()->newProfileButton(), Qt::LeftButton);
    auto* popup = dynamic_cast<ui::VTPopup*>(ui::OverlayLayer::topmost(screen.get()));
    ASSERT_NE(popup, nullptr);
    auto* editor = dynamic_cast<ProfileEditor*>(popup->content());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->findChild<QLabel*>("editorTitle")->text(), "New Profile");
    EXPECT_EQ(editor->priority(), GetParam().newPriority);
    EXPECT_EQ(editor->nameController()->text(), QString());
    EXPECT_EQ(editor->nameField()->lineEdit()->placeholderText(), "Choose a name");
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_EQ(editor->deleteButton(), nullptr);
    ASSERT_EQ(editor->rows().size(), 3u);
    for (auto* row : editor->rows()) EXPECT_TRUE(row->isSelected());

    // Typed: "Save" enabled; emptied again: disabled.
    editor->nameField()->lineEdit()->setFocus();
    QTest::keyClicks(editor->nameField()->lineEdit(), "N");
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    QTest::keyClick(editor->nameField()->lineEdit(), Qt::Key_Backspace);
    EXPECT_FALSE(editor->saveButton()->isEnabled());

    QTest::keyClicks(editor->nameField()->lineEdit(), "New");
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    settle();
    const Json* saved = storedProfile(GetParam().newId);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->at("name"), "New");
    EXPECT_EQ(saved->at("priority"), GetParam().newPriority);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, EditorOpeningTest,
    ::testing::Values(OpeningCase{"Priorities125", {{11, 1}, {12, 2}, {13, 5}}, 14, 6},
                      OpeningCase{"Ids374", {{3, 1}, {7, 1}, {4, 1}}, 8, 2},
                      OpeningCase{"OnlyTheDefault", {}, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevicesScreenTest, SavingANewProfileStoresTheTickedDevicesAndClosesThePopup) {
    storeProfiles({{5, 1}});
    ProfileEditor* editor = openEditor(*screen, nullptr);
    ASSERT_NE(editor, nullptr);
    // Untick the keyboard, raise the priority, type a name, Enter saves.
    QTest::mouseClick(editor->rows().at(1), Qt::LeftButton);
    QTest::mouseClick(editor->priorityPicker()->upArrow(), Qt::LeftButton);
    editor->nameField()->lineEdit()->setFocus();
    QTest::keyClicks(editor->nameField()->lineEdit(), "Work");
    QTest::keyClick(editor->nameField()->lineEdit(), Qt::Key_Return);
    settle();

    EXPECT_EQ(ui::OverlayLayer::topmost(screen.get()), nullptr) << "closed";
    const Json* saved = storedProfile(6);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->at("name"), "Work");
    EXPECT_EQ(saved->at("priority"), 3);
    EXPECT_EQ(saved->at("is_locked"), false);
    std::vector<std::string> ids;
    for (const auto& entry : saved->at("peripherals")) ids.push_back(entry.at("id"));
    EXPECT_EQ(ids, (std::vector<std::string>{state().peripherals()->at(0)->id(),
                                             state().peripherals()->at(2)->id()}));
    // Reloaded: the menu shows it.
    EXPECT_EQ(profilesMenu()->chips().size(), 2u);
}

TEST_F(DevicesScreenTest, SavingTheSelectedProfileTakesTheDevicesPresentConfigurations) {
    storeProfiles({{5, 1, false, {0}}});
    state().setSelectedProfile(state().profiles()->at(1));
    auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(state().peripherals()->at(0));
    // The mouse now runs at 250, which profile 5 does not hold.
    orrisk::peripheralsManager->update(mouse, mouse->configuration()->copyWith({.pr = 250}))
        .detach();
    ProfileEditor* editor = openEditor(*screen, state().profiles()->at(1));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->findChild<QLabel*>("editorTitle")->text(), "Edit Profile");
    EXPECT_EQ(editor->nameField()->lineEdit()->placeholderText(), "Profile 5");
    EXPECT_EQ(editor->nameController()->text(), "Profile 5");
    EXPECT_EQ(editor->rows().at(0)->isSelected(), true);
    EXPECT_EQ(editor->rows().at(1)->isSelected(), false);
    QTest::mouseClick(editor->rows().at(2), Qt::LeftButton);  // tick the headset
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    settle();

    const Json* saved = storedProfile(5);
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->at("peripherals").size(), 2u);
    EXPECT_EQ(saved->at("peripherals")[0].at("configuration").at("pr"), 250);
    EXPECT_EQ(saved->at("peripherals")[1].at("id"), state().peripherals()->at(2)->id());
}

TEST_F(DevicesScreenTest, SavingAnotherProfileKeepsItsStoredConfigurationsLessTheUnticked) {
    storeProfiles({{5, 1, false, {0, 1}}, {6, 2}});
    state().setSelectedProfile(state().profiles()->at(2));  // 6 is the active one
    const std::string storedMouse = storedProfile(5)->at("peripherals")[0].dump();
    auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(state().peripherals()->at(0));
    orrisk::peripheralsManager->update(mouse, mouse->configuration()->copyWith({.pr = 125}))
        .detach();

    ProfileEditor* editor = openEditor(*screen, state().profiles()->at(1));
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->rows().at(1), Qt::LeftButton);  // untick the keyboard
    QTest::mouseClick(editor->rows().at(2), Qt::LeftButton);  // tick the headset: nothing stored
    QTest::mouseClick(editor->priorityPicker()->downArrow(), Qt::LeftButton);  // stays at 1
    EXPECT_EQ(editor->priority(), 1);
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    settle();

    const Json* saved = storedProfile(5);
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->at("peripherals").size(), 1u);
    EXPECT_EQ(saved->at("peripherals")[0].dump(), storedMouse) << "the stored one, not 125";
    EXPECT_EQ(saved->at("priority"), 1);
}

// Another program deleted the profile while its editor was open: "Save" does not bring it back,
// and the user is told, in a notice clear of "Set to default". A name stops at the length a
// profile may have.
TEST_F(DevicesScreenTest, AnEditThatCannotBeSavedIsShownInTheNotice) {
    storeProfiles({{5, 1}, {6, 2}});
    state().setSelectedProfile(state().profiles()->at(1));
    settle();
    const auto previous = orrisk::setTaskErrorReporter(&notices::report);
    ProfileEditor* editor = openEditor(*screen, state().profiles()->at(2));
    ASSERT_NE(editor, nullptr);
    editor->nameField()->lineEdit()->setFocus();
    QTest::keyClicks(editor->nameField()->lineEdit(), QString(300, QLatin1Char('n')));
    EXPECT_EQ(editor->nameController()->text().size(), 256);
    ASSERT_TRUE(client()->profile("delete", 6).success());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    settle();
    orrisk::setTaskErrorReporter(previous);

    EXPECT_EQ(storedProfile(6), nullptr);
    Notice* notice = screen->notice();
    QTRY_VERIFY(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(QStringLiteral("deleted by another program")))
        << notice->text().toStdString();
    ASSERT_NE(screen->setToDefaultButton(), nullptr);
    EXPECT_FALSE(notice->geometry().intersects(screen->setToDefaultButton()->geometry()));
    EXPECT_TRUE(screen->deviceArea()->geometry().contains(notice->geometry()));
    // A click dismisses it, once the click sequence that began on "Save" is over.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !ui::OverlayLayer::isGuardingClicks(screen.get()); }, 5000));
    QTest::mouseClick(notice, Qt::LeftButton);
    EXPECT_FALSE(notice->isVisible());
}

TEST_F(DevicesScreenTest, DeleteRemovesTheProfileAndEscapeDiscards) {
    storeProfiles({{5, 1}, {6, 2}});
    ProfileEditor* editor = openEditor(*screen, state().profiles()->at(2));
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(storedProfile(6), nullptr);
    EXPECT_EQ(ui::OverlayLayer::topmost(screen.get()), nullptr);
    ASSERT_EQ(profilesMenu()->chips().size(), 1u);
    EXPECT_EQ(profilesMenu()->chips().at(0)->profile()->id(), 5);

    // Escape: closed, nothing saved.
    editor = openEditor(*screen, state().profiles()->at(1));
    ASSERT_NE(editor, nullptr);
    editor->nameField()->lineEdit()->setFocus();
    QTest::keyClicks(editor->nameField()->lineEdit(), "Renamed");
    QTest::keyClick(editor->nameField()->lineEdit(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(ui::OverlayLayer::topmost(screen.get()), nullptr);
    EXPECT_EQ(storedProfile(5)->at("name"), "Profile 5");
}

TEST_F(DevicesScreenTest, ThePriorityArrowsStopAtOneGoingDownOnly) {
    PriorityPicker picker(3, {});
    for (int i = 0; i < 4; ++i) QTest::mouseClick(picker.downArrow(), Qt::LeftButton);
    EXPECT_EQ(picker.priority(), 1);
    EXPECT_FALSE(picker.downArrow()->isEnabled());
    std::vector<std::int64_t> reported;
    PriorityPicker fromZero(0, [&](std::int64_t p) { reported.push_back(p); });
    QTest::mouseClick(fromZero.downArrow(), Qt::LeftButton);
    EXPECT_EQ(fromZero.priority(), 0) << "a priority below 1 is kept unless raised";
    for (int i = 0; i < 3; ++i) QTest::mouseClick(fromZero.upArrow(), Qt::LeftButton);
    EXPECT_EQ(reported, (std::vector<std::int64_t>{1, 2, 3}));
}

// ---- input around the popup, failures, the keyboard ----

// Records the pointer presses and double clicks that reach widgets outside every overlay layer:
// what lies beneath a popup.
class PressesBeneath : public QObject {
public:
    PressesBeneath() { qApp->installEventFilter(this); }
    ~PressesBeneath() override { qApp->removeEventFilter(this); }
    QStringList received;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress &&
            event->type() != QEvent::MouseButtonDblClick) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr) return false;
        for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
            if (dynamic_cast<ui::OverlayLayer*>(w) != nullptr) return false;
        }
        received << widget->metaObject()->className() + QStringLiteral(" ") + widget->objectName();
        return false;
    }
};

// A double click whose first click closes the profile editor (on the dimmed backdrop over
// another profile's chip, on "Save", on "Delete") ends there: the rest of it reaches nothing
// beneath the popup, so no profile is applied. Real events, through the window's hit testing.
TEST_F(DevicesScreenTest, ADoubleClickThatClosesThePopupReachesNothingBeneathIt) {
    struct Case {
        const char* name;
        std::function<QWidget*(ProfileEditor*)> target;  // null: the backdrop over chip 6
    };
    const Case cases[] = {
        {"backdrop", nullptr},
        {"Save", [](ProfileEditor* editor) -> QWidget* { return editor->saveButton(); }},
        {"Delete", [](ProfileEditor* editor) { return editor->deleteButton(); }},
    };
    QWindow* window = screen->windowHandle();
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeProfiles({{5, 1, false, {0}}, {6, 2, false, {0}}});
        state().setSelectedProfile(state().profiles()->at(1));
        settle();
        ProfileChip* other = profilesMenu()->chips().at(1);
        ASSERT_EQ(other->profile()->id(), 6);
        ProfileEditor* editor = openEditor(*screen, state().profiles()->at(1));
        ASSERT_NE(editor, nullptr);
        QWidget* target = c.target ? c.target(editor) : other;
        const QPoint at = target->mapTo(screen.get(), c.target ? target->rect().center()
                                                              : ProfileChip::boxRect().center());
        const int setsBefore = testing::countRequests(QStringLiteral("MousePollingRate"));

        PressesBeneath beneath;
        // Where the window's hit testing sends the first press.
        QWidget* hitFirst = c.target ? target : ui::OverlayLayer::topmost(screen.get());
        ASSERT_EQ(screen->childAt(at), hitFirst);
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
        settle();

        EXPECT_EQ(ui::OverlayLayer::topmost(screen.get()), nullptr) << "closed by the first click";
        EXPECT_EQ(beneath.received, QStringList());
        // Profile 6 was never applied (Delete took profile 5, and its selection, away).
        const auto selected = state().selectedProfile();
        EXPECT_NE(selected ? selected->id() : -1, 6);
        EXPECT_EQ(testing::countRequests(QStringLiteral("MousePollingRate")), setsBefore);
        // The sequence over, clicks are the user's own again.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !ui::OverlayLayer::isGuardingClicks(screen.get()); }, 5000));
    }
    QTest::mouseClick(window, Qt::LeftButton, {},
                      profilesMenu()->chips().at(0)->mapTo(screen.get(),
                                                           ProfileChip::boxRect().center()));
    EXPECT_EQ(state().selectedProfile()->id(), profilesMenu()->chips().at(0)->profile()->id());

    // A quick click away from the one that closed the popup is a click of its own, as the system
    // would not make the two one double click either: it reaches its target at once.
    storeProfiles({{5, 1, false, {0}}, {6, 2, false, {0}}});
    state().setSelectedProfile(state().profiles()->at(0));
    settle();
    ASSERT_NE(openEditor(*screen, state().profiles()->at(0)), nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      profilesMenu()->chips().at(0)->mapTo(screen.get(),
                                                           ProfileChip::boxRect().center()));
    ASSERT_EQ(ui::OverlayLayer::topmost(screen.get()), nullptr);
    ASSERT_TRUE(ui::OverlayLayer::isGuardingClicks(screen.get()));
    ProfileChip* other = profilesMenu()->chips().at(1);
    ASSERT_EQ(other->profile()->id(), 6);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      other->mapTo(screen.get(), ProfileChip::boxRect().center()));
    settle();
    EXPECT_EQ(state().selectedProfile()->id(), 6);
}

// What a control's action throws ends that action only: the failure shows in the notice and the
// window goes on. A slider's callback (the kit's controls) and a click target's action.
TEST_F(DevicesScreenTest, AFailingActionIsShownAndTheProgramRunsOn) {
    auto* page = dynamic_cast<MouseScreen*>(screen->deviceArea()->page());
    ASSERT_NE(page, nullptr);
    ui::VTSlider* slider = page->prConfiguration()->slider();
    slider->setOnChangeEnd(
        [](double) { throw orrisk::UnreadSettingsError("The mouse could not be read"); });
    slider->chooseValue(slider->maximum());
    ASSERT_NE(screen->notice(), nullptr);
    EXPECT_TRUE(screen->notice()->isVisible());
    EXPECT_TRUE(screen->notice()->text().contains("The mouse could not be read"));

    auto* refresh = static_cast<Clickable*>(screen->refreshControl());
    refresh->setOnTap([] { throw orrisk::NotInitializedError("config was never set"); });
    refresh->setFocus(Qt::TabFocusReason);
    QTest::keyClick(refresh, Qt::Key_Space);
    EXPECT_TRUE(screen->notice()->text().contains("config was never set"));
    EXPECT_TRUE(screen->isVisible());
    screen->notice()->dismiss();
}

// A chip whose profile holds a setting one device cannot take (its options offer no lighting
// mode to correct it by): a real click applies the profile to the other devices and selects it,
// the failure shows in the notice, and the window goes on.
TEST_F(DevicesScreenTest, AChipWhoseProfileADeviceCannotTakeIsShownAndTheRestApplied) {
    storeProfiles({{5, 1, false, {0, 1}}});
    auto mouse = std::dynamic_pointer_cast<orrisk::Mouse>(state().peripherals()->at(0));
    ASSERT_NE(mouse, nullptr);
    const auto options = mouse->configurationOptions();
    mouse->setConfiguration(nullptr, std::make_shared<const orrisk::MouseConfigurationOptions>(
                                         std::make_shared<const orrisk::MouseRGBOptions>(
                                             options->rgb()->colors(),
                                             std::vector<std::shared_ptr<const orrisk::RGBMode>>{}),
                                         options->prs(), options->dpi()));
    const auto previous = orrisk::setTaskErrorReporter(&notices::report);
    const int keyboardSetsBefore = testing::countRequests(QStringLiteral("KeyboardRGB"));
    const int mouseSetsBefore = testing::countRequests(QStringLiteral("MousePollingRate"));
    ProfileChip* chip = profilesMenu()->chips().at(0);
    ASSERT_EQ(chip->profile()->id(), 5);

    QTest::mouseClick(screen->windowHandle(), Qt::LeftButton, {},
                      chip->mapTo(screen.get(), ProfileChip::boxRect().center()));
    settle();
    EXPECT_EQ(state().selectedProfile()->id(), 5);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return testing::countRequests(QStringLiteral("KeyboardRGB")) > keyboardSetsBefore; },
        5000))
        << "the keyboard's part was never written";
    orrisk::setTaskErrorReporter(previous);
    mouse->setConfiguration(nullptr, options);

    ASSERT_NE(screen->notice(), nullptr);
    EXPECT_TRUE(screen->notice()->isVisible());
    EXPECT_TRUE(screen->notice()->text().contains(QStringLiteral("no lighting mode")))
        << screen->notice()->text().toStdString();
    EXPECT_EQ(testing::countRequests(QStringLiteral("MousePollingRate")), mouseSetsBefore);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(screen->view(), MainScreen::View::devices);
    screen->notice()->dismiss();
}

// Tooltips: icon-only controls say what they do; names shown cut short show whole; a name shown
// whole gets none. (A row's room depends on the font the platform gives, so only the keyboard's
// long name, cut short at any, is asked.)
TEST_F(DevicesScreenTest, TooltipsNameIconsAndNamesCutShort) {
    const std::string longName = "A profile whose name is far too long for its chip";
    storeProfiles({{5, 1, false, {}, longName}, {6, 2, false, {}, "Short"}});
    ProfileChip* cut = profilesMenu()->chips().at(0);
    ProfileChip* whole = profilesMenu()->chips().at(1);
    auto* buttons = screen->windowButtons();
    struct Case {
        const char* name;
        QWidget* widget;
        QPoint at;
        QString tip;  // empty: none shown
    };
    const Case cases[] = {
        {"a row cut short", peripheralsMenu()->rows().at(1),
         peripheralsMenu()->rows().at(1)->rect().center(),
         QString::fromStdString(state().peripherals()->at(1)->name())},
        {"a chip cut short", cut, ProfileChip::boxRect().center(), QString::fromStdString(longName)},
        {"its edit badge", cut, ProfileChip::badgeRect().center(),
         QStringLiteral("Edit %1").arg(QString::fromStdString(longName))},
        {"a chip shown whole", whole, ProfileChip::boxRect().center(), {}},
        {"minimize", buttons->button(WindowButton::Kind::minimize), {5, 5},
         QStringLiteral("Minimize")},
        {"maximize", buttons->button(WindowButton::Kind::maximize), {5, 5},
         QStringLiteral("Maximize")},
        {"close", buttons->button(WindowButton::Kind::close), {5, 5}, QStringLiteral("Close")},
        {"refresh", screen->refreshControl(), {5, 5}, QStringLiteral("Refresh (F5)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Qt hides a tip after a moment; the next case starts with none shown.
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
        // The pointer rests there, as before any tip (a tip shown over a chip took its hover).
        hover(c.widget, c.at);
        QHelpEvent help(QEvent::ToolTip, c.at, c.widget->mapToGlobal(c.at));
        QCoreApplication::sendEvent(c.widget, &help);
        if (c.tip.isEmpty()) {
            EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
        } else {
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text(), c.tip);
        }
    }
    QToolTip::hideText();
}

// Space on an unselected row selects its device and the keyboard focus stays on that device's
// row (replaced by a selected one), ring and all; Up and Down walk the rows.
TEST_F(DevicesScreenTest, TheKeyboardFocusStaysOnTheRowOfTheDeviceItSelected) {
    PeripheralsMenu* menu = peripheralsMenu();
    menu->rows().at(1)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(menu->rows().at(1), Qt::Key_Space);
    settle();
    EXPECT_EQ(state().selectedPeripheral(), state().peripherals()->at(1));
    MenuButton* row = peripheralsMenu()->rows().at(1);
    EXPECT_TRUE(row->isSelected());
    EXPECT_EQ(QApplication::focusWidget(), row);
    EXPECT_TRUE(row->showsFocusRing());

    QTest::keyClick(row, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), peripheralsMenu()->rows().at(2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), peripheralsMenu()->rows().at(0));
    EXPECT_TRUE(peripheralsMenu()->rows().at(0)->showsFocusRing());
}

// Tab walks the screen as it reads, also after rebuilds replaced parts of it (a selected row, the
// device page of another kind, chips added after "New Profile"): the refresh control, the page's
// controls, the rows, the chips, "New Profile", "Set to default", and round again.
TEST_F(DevicesScreenTest, TabWalksTheScreenInReadingOrderAfterRebuilds) {
    storeProfiles({{5, 1}, {6, 2}});
    state().setSelectedProfile(state().profiles()->at(1));
    MenuButton* headsetRow = peripheralsMenu()->rows().at(2);
    headsetRow->setFocus(Qt::TabFocusReason);
    QTest::keyClick(headsetRow, Qt::Key_Space);
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->deviceArea()->isFading(); }, 5000));
    ASSERT_EQ(screen->deviceArea()->kind(), orrisk::PeripheralType::headset);
    ASSERT_NE(screen->setToDefaultButton(), nullptr);

    std::vector<QWidget*> expected{screen->refreshControl()};
    const auto rows = peripheralsMenu()->rows();
    const auto chips = profilesMenu()->chips();
    expected.insert(expected.end(), rows.begin(), rows.end());
    expected.insert(expected.end(), chips.begin(), chips.end());
    expected.push_back(profilesMenu()->newProfileButton());
    expected.push_back(screen->setToDefaultButton()->button());

    screen->refreshControl()->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> walked{QApplication::focusWidget()};
    int onPage = 0;
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (focus == screen->refreshControl()) break;
        if (screen->deviceArea()->page()->isAncestorOf(focus)) {
            // The page's own controls come together, right after the refresh control.
            EXPECT_EQ(walked.size(), 1u) << "a page control after "
                                         << walked.back()->metaObject()->className();
            ++onPage;
            continue;
        }
        walked.push_back(focus);
    }
    EXPECT_GE(onPage, 4) << "the headset's sliders and checkboxes";
    EXPECT_EQ(walked, expected);
}

// However the editor closes, the keyboard focus goes back to what opened it: the chip (the one
// of the same profile after a save rebuilt the menu) or "New Profile"; Left and Right walk the
// chips. Delete leaves the focus in the menu, its chip being gone.
TEST_F(DevicesScreenTest, TheFocusReturnsToWhatOpenedTheEditor) {
    enum class Close { escape, save, outside, remove };
    struct Case {
        const char* name;
        bool fromNewProfile;
        Close close;
    };
    const Case cases[] = {
        {"chip, Escape", false, Close::escape},
        {"chip, Save", false, Close::save},
        {"chip, tap outside", false, Close::outside},
        {"New Profile, Escape", true, Close::escape},
        {"chip, Delete", false, Close::remove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeProfiles({{5, 1}, {6, 2}});
        Clickable* opener = c.fromNewProfile
                                ? static_cast<Clickable*>(profilesMenu()->newProfileButton())
                                : profilesMenu()->chips().at(1);
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(opener, c.fromNewProfile ? Qt::Key_Space : Qt::Key_E);
        auto* popup = dynamic_cast<ui::VTPopup*>(ui::OverlayLayer::topmost(screen.get()));
        ASSERT_NE(popup, nullptr);
        auto* editor = dynamic_cast<ProfileEditor*>(popup->content());
        ASSERT_NE(editor, nullptr);
        switch (c.close) {
            case Close::escape:
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            case Close::save:
                QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
                break;
            case Close::outside:
                QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(5, popup->height() - 5));
                break;
            case Close::remove:
                QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
                break;
        }
        settle();
        ASSERT_EQ(ui::OverlayLayer::topmost(screen.get()), nullptr);
        QWidget* focus = QApplication::focusWidget();
        if (c.fromNewProfile) {
            EXPECT_EQ(focus, profilesMenu()->newProfileButton());
        } else if (c.close == Close::remove) {
            EXPECT_EQ(focus, profilesMenu()->chips().at(0));
        } else {
            auto* chip = dynamic_cast<ProfileChip*>(focus);
            ASSERT_NE(chip, nullptr);
            EXPECT_EQ(chip->profile()->id(), 6);
            EXPECT_TRUE(chip->showsFocusRing());
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !ui::OverlayLayer::isGuardingClicks(screen.get()); }, 5000));
    }
    ProfileChip* first = profilesMenu()->chips().at(0);
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), profilesMenu()->newProfileButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), first);
}

// F5 refreshes as the refresh control does, but not while the popup holds the screen.
TEST_F(DevicesScreenTest, F5RefreshesUnlessThePopupIsOpen) {
    ProfileEditor* editor = openEditor(*screen, nullptr);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    EXPECT_FALSE(screen->isRefreshing());
    ui::VTPopup::closeTopmost(screen.get());
    settle();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    screen->setFocus();
    QTest::keyClick(screen.get(), Qt::Key_F5);
    EXPECT_TRUE(screen->isRefreshing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->isRefreshing(); }, 5000));
    settle();
}

// ---- the device area ----

TEST_F(DevicesScreenTest, AKindChangeCrossFadesTheDevicePage) {
    DeviceArea::setFactoryForTesting([](const auto& peripheral, QWidget* parent) -> DeviceScreen* {
        return new testing::FakeDeviceScreen(peripheral->type(), parent);
    });
    auto screenWithPages = std::make_unique<MainScreen>(std::nullopt);
    screenWithPages->resize(1400, 800);
    screenWithPages->show();
    settle();
    DeviceArea* area = screenWithPages->deviceArea();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !area->isFading(); }, 5000));
    ASSERT_EQ(area->kind(), orrisk::PeripheralType::mouse);
    QWidget* mousePage = area->page();

    state().setSelectedPeripheral(*state().peripherals()->at(1));
    // The rebuild the notification asks for, at once: the fade has just begun, however busy the
    // machine.
    screenWithPages->rebuild();
    EXPECT_EQ(area->kind(), orrisk::PeripheralType::keyboard);
    EXPECT_NE(area->page(), mousePage);
    EXPECT_TRUE(area->isFading());
    // The fade ends however busy the machine is; only the waiting differs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !area->isFading(); }, 5000));
    DeviceArea::setFactoryForTesting({});
}

// ---- images at the screen's pixels, given back while not shown ----

TEST(BackgroundRenditionTest, TheSmallestThatCoversIsCutOrScaledDownToCover) {
    const struct {
        QSize pixels;
        QSize rendition;
        QSize cover;
    } cases[] = {
        {{1400, 800}, {1440, 810}, {1440, 810}},      // the minimum size at 100 %: cut, not scaled
        {{1372, 780}, {1440, 810}, {1440, 810}},      // under 5 % to spare each way: cut
        {{1360, 770}, {1440, 810}, {1368, 770}},      // more: scaled down to cover
        {{1441, 800}, {1920, 1080}, {1441, 810}},     // one pixel wider: the next size
        {{1920, 1040}, {1920, 1080}, {1920, 1080}},   // maximised on a 1080p screen: as it is
        {{2100, 1200}, {2560, 1440}, {2133, 1200}},   // the minimum size at 150 %
        {{2800, 1600}, {3840, 2160}, {2844, 1600}},   // the minimum size at 200 %
        {{800, 1200}, {2560, 1440}, {2133, 1200}},    // a tall window: the height decides
        {{5120, 2880}, {3840, 2160}, {5120, 2880}},   // beyond the largest: the largest, scaled up
    };
    for (const auto& c : cases) {
        const QSize rendition = BackgroundImages::renditionFor(c.pixels);
        EXPECT_EQ(rendition, c.rendition) << c.pixels.width() << "x" << c.pixels.height();
        EXPECT_EQ(BackgroundImages::coverSize(rendition, c.pixels), c.cover)
            << c.pixels.width() << "x" << c.pixels.height();
    }
    EXPECT_EQ(BackgroundImages::relativePath(0, {1920, 1080}), "assets/images/background.png");
    EXPECT_EQ(BackgroundImages::relativePath(1, {2560, 1440}), "assets/images/2560x1440/bg 1.png");
}

// Made ahead on the image thread or here when drawn, the cover and the panels' blur are the
// same; one made for another size is not taken, and a release gives back what is under way.
TEST(BackgroundPreparationTest, MadeAheadItIsWhatADecodeHereMakes) {
    QWidget surface;
    surface.resize(1400, 800);
    const QRect panel(30, 40, 260, 120);
    BackgroundImages here(&surface);
    const QImage cover = here.cover();
    ASSERT_FALSE(cover.isNull());
    const QImage blur = here.blurred(panel, BlurContainer::kDefaultBlur);

    BackgroundImages ahead(&surface);
    ahead.prepare();
    EXPECT_FALSE(ahead.isReleased());
    EXPECT_EQ(ahead.cover(), cover);
    EXPECT_EQ(ahead.blurred(panel, BlurContainer::kDefaultBlur), blur);

    BackgroundImages::prepareAhead(0, QSize(1920, 1080), surface.devicePixelRatioF());
    BackgroundImages other(&surface);
    EXPECT_EQ(other.cover(), cover);

    BackgroundImages released(&surface);
    released.prepare();
    released.release();
    EXPECT_TRUE(released.isReleased());
}

// Points of the normal layout where only the background shows (no panel, page or text).
const QPoint kBackgroundOnly[] = {{600, 700}, {1000, 790}, {150, 780}};

// ctest runs this program again at 150 % and 200 % (QT_SCALE_FACTOR) for the tests below.
TEST_F(DevicesScreenTest, ImagesAreDecodedAtTheScreensPixelsAndDrawnOneToOne) {
    const qreal ratio = screen->devicePixelRatioF();
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        ASSERT_EQ(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }
    const QSize pixels(qCeil(1400 * ratio), qCeil(800 * ratio));
    const QImage& cover = screen->backgroundImages()->cover();
    ASSERT_EQ(cover.size(), pixels) << "at " << ratio;
    EXPECT_EQ(cover.devicePixelRatio(), ratio);
    // Made from a rendition with at least the window's pixels: nothing is scaled up.
    const QSize rendition = screen->backgroundImages()->coverRendition();
    EXPECT_EQ(rendition, BackgroundImages::renditionFor(pixels));
    EXPECT_TRUE(rendition.width() >= pixels.width() && rendition.height() >= pixels.height());
    const QImage shot = screen->grab().toImage();
    ASSERT_EQ(shot.size(), pixels);
    for (const QPoint& at : kBackgroundOnly) {
        const QPoint pixel = (QPointF(at) * ratio).toPoint();
        EXPECT_EQ(shot.pixel(pixel), cover.pixel(pixel)) << at.x() << "," << at.y();
    }

    auto* page = dynamic_cast<device_page::DevicePage*>(screen->deviceArea()->page());
    ASSERT_TRUE(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->picture()->isLoaded(); }, 5000));
    EXPECT_EQ(page->picture()->loadedPixelSize(),
              (page->picture()->naturalSize() * std::min<qreal>(ratio, 2)).toSize());
}

// Another kind shown, the kept page gives its picture back and takes it again when it returns.
TEST_F(DevicesScreenTest, AKeptPageHoldsNoPictureWhileAnotherKindShows) {
    DeviceArea* area = screen->deviceArea();
    auto* mousePage = dynamic_cast<device_page::DevicePage*>(area->page());
    ASSERT_TRUE(mousePage);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mousePage->picture()->isLoaded(); }, 5000));

    state().setSelectedPeripheral(*state().peripherals()->at(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->page() != mousePage && !area->isFading(); }, 5000));
    auto* keyboardPage = dynamic_cast<device_page::DevicePage*>(area->page());
    ASSERT_TRUE(keyboardPage);
    EXPECT_TRUE(QTest::qWaitFor([&] { return keyboardPage->picture()->isLoaded(); }, 5000));
    EXPECT_FALSE(mousePage->picture()->isLoaded());

    state().setSelectedPeripheral(*state().peripherals()->at(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->page() == mousePage && !area->isFading(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return mousePage->picture()->isLoaded(); }, 5000));
    EXPECT_FALSE(keyboardPage->picture()->isLoaded());
}

// Hidden (the tray) or minimised, the screen keeps no decoded image. Shown again, its first frame
// comes without them, as at start-up, and they follow in the next.
TEST_F(DevicesScreenTest, NotShownItKeepsNoImageAndShownItTakesThemBack) {
    auto* page = dynamic_cast<device_page::DevicePage*>(screen->deviceArea()->page());
    ASSERT_TRUE(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->picture()->isLoaded(); }, 5000));
    auto* layer = screen->findChild<QWidget*>(QStringLiteral("normalLayout"));
    ASSERT_TRUE(layer);

    const struct {
        const char* way;
        std::function<void(QWidget*)> hide;
        std::function<void(QWidget*)> show;
    } ways[] = {
        {"tray", [](QWidget* w) { w->hide(); }, [](QWidget* w) { w->show(); }},
        {"minimised", [](QWidget* w) { w->showMinimized(); }, [](QWidget* w) { w->showNormal(); }},
    };
    for (const auto& way : ways) {
        ASSERT_FALSE(screen->backgroundImages()->isReleased()) << way.way;
        way.hide(screen.get());
        EXPECT_TRUE(screen->imagesReleased()) << way.way;
        EXPECT_TRUE(screen->backgroundImages()->isReleased()) << way.way;
        EXPECT_FALSE(page->picture()->isLoaded()) << way.way;

        // Whether the images were there when the first frame after showing was painted.
        std::optional<bool> imagesAtFirstFrame;
        struct FirstPaint : QObject {
            std::optional<bool>* seen;
            explicit FirstPaint(std::optional<bool>* s) : seen(s) {}
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint && !*seen) *seen = ImageGate::instance().isOpen();
                return false;
            }
        } firstPaint(&imagesAtFirstFrame);
        layer->installEventFilter(&firstPaint);
        way.show(screen.get());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !screen->imagesReleased() && page->picture()->isLoaded(); }, 5000))
            << way.way;
        layer->removeEventFilter(&firstPaint);
        EXPECT_EQ(imagesAtFirstFrame, std::optional<bool>(false)) << way.way;

        const QImage shot = screen->grab().toImage();
        const QImage& cover = screen->backgroundImages()->cover();
        const QPoint pixel = (QPointF(kBackgroundOnly[0]) * screen->devicePixelRatioF()).toPoint();
        EXPECT_EQ(shot.pixel(pixel), cover.pixel(pixel)) << way.way;
    }
}

// ---- the empty state and the start without profiles ----

// Runs late in this program: it empties the state's peripheral list, then reloads it.
TEST_F(DevicesScreenTest, ARefreshThatFindsDevicesShowsTheNormalLayout) {
    // The devices went away (the list is the state's own object).
    state().peripherals()->clear();
    state().notifyListeners();
    // The listener only asks for a rebuild; it happens on the next turn of the event loop.
    EXPECT_EQ(screen->view(), MainScreen::View::devices);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->view(), MainScreen::View::empty);
    EXPECT_EQ(screen->findChild<QWidget*>("normalLayout"), nullptr);
    ASSERT_EQ(screen->view(), MainScreen::View::empty);
    auto* refresh = screen->findChild<Button*>("refreshButton");
    ASSERT_NE(refresh, nullptr);
    QTest::mouseClick(refresh, Qt::LeftButton);
    EXPECT_TRUE(screen->isRefreshing());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !screen->isRefreshing() && screen->view() == MainScreen::View::devices; },
        5000));
    EXPECT_EQ(peripheralsMenu()->rows().size(), 3u);
}

void restart(bool profiles) {
    AppState::resetForTesting();
    auto task = AppState::instance().init(profiles);
    ASSERT_TRUE(QTest::qWaitFor([&] { return task.isReady(); }, 5000));
    task.get();
}

// Starts the state again without profiles, on an empty store, and back with them at the end.
TEST(DevicesScreenSingleProfileTest, ShowsNoProfilesMenu) {
    testing::startCore(QString());
    for (const auto& profile : storedProfiles()) {
        client()->profile("delete", profile.at("id").get<std::int64_t>(), std::nullopt);
    }
    restart(false);
    MainScreen screen(std::nullopt);
    screen.resize(1400, 800);
    screen.show();
    EXPECT_EQ(screen.view(), MainScreen::View::devices);
    EXPECT_EQ(screen.profilesMenu(), nullptr);
    EXPECT_NE(screen.peripheralsMenu(), nullptr);
    EXPECT_EQ(AppState::instance().selectedProfile()->name(), "My Profile");
    restart(true);
}

}  // namespace
}  // namespace veltrim
