// Profiles that follow the program in front, in the window: the switch through the chip's path
// with the chip's mark, "Keep this profile" in the tray menu and the profiles panel, and the
// editor's APPLICATIONS (the running programs' list, "Browse...", the remove marks, the save).
// A fake watcher stands for the system; the real stand-in library stores the profiles.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "application/undo_history.h"
#include "front_switch_setup.h"
#include "platform/fake_front_application.h"
#include "presentation/main_screen.h"
#include "presentation/profiles/applications_part.h"
#include "presentation/profiles/keep_profile_toggle.h"
#include "presentation/profiles/profile_chip.h"
#include "presentation/profiles/profile_editor.h"
#include "presentation/shared/button.h"
#include "presentation/profiles_menu.h"
#include "presentation/tray.h"
#include "qt_scheduler.h"
#include "screen_fixture.h"
#include "utils/async/scheduler.h"
#include "vt_popup.h"

namespace veltrim {

// Rules in gtest's messages as {"name": "shooter"}.
void PrintTo(const ApplicationRule& rule, std::ostream* out) {
    *out << rule.toJson().dump();
}

namespace {

using testing::finish;
using testing::state;

using platform::FakeFrontApplication;
using Kind = ApplicationRule::Kind;

std::shared_ptr<orrisk::Profile> named(const std::string& name) {
    for (const auto& profile : *state().profiles()) {
        if (profile->name() == name) return profile;
    }
    return nullptr;
}

class FrontSwitchScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::startCore(QString());
        ASSERT_TRUE(_folder.isValid());
        if (named("Work") == nullptr) {
            finish(state().createProfile("Work", 40, *state().peripherals()));
            finish(state().createProfile("Gaming", 41, *state().peripherals()));
            finish(state().reload(true));
        }
        applyAndSelectProfile(named("Work"));
    }
    void TearDown() override {
        setup.reset();
        ApplicationsPart::setProgramsSource({});
    }

    ProgramSettingsFile settings() const {
        return ProgramSettingsFile(_folder.filePath(QStringLiteral("settings.json")).toStdString());
    }
    // The programs that the settings file holds for a profile (none when it has no entry).
    std::vector<ApplicationRule> storedRules(std::int64_t profile) const {
        const auto all = settings().load().settings.applicationRules;
        const auto found = all.find(profile);
        return found != all.end() ? found->second : std::vector<ApplicationRule>{};
    }

    void startSwitch(bool available = true) {
        auto fake = std::make_unique<FakeFrontApplication>(available);
        watcher = fake.get();
        setup = std::make_unique<FrontSwitchSetup>(nullptr, std::move(fake), settings());
    }

    QTemporaryDir _folder;
    FakeFrontApplication* watcher = nullptr;
    std::unique_ptr<FrontSwitchSetup> setup;
};

TEST_F(FrontSwitchScreenTest, AProgramInFrontSelectsItsProfileWithTheChipsMarkAndAChipClearsIt) {
    settings().update([](ProgramSettings& s) {
        s.applicationRules[named("Gaming")->id()] = {{Kind::name, "shooter"}};
    });
    startSwitch();
    watcher->bring(FakeFrontApplication::program(501, "/games/shooter"));
    QTRY_VERIFY_WITH_TIMEOUT(state().selectedProfile()->name() == "Gaming", 10000);
    EXPECT_TRUE(state().selectedAutomatically());

    ProfileChip chip(named("Gaming"), true);
    EXPECT_TRUE(chip.chosenAutomatically());
    EXPECT_FALSE(chip.accessibleDescription().isEmpty());
    ProfileChip other(named("Work"), false);
    EXPECT_FALSE(other.chosenAutomatically());

    // The user's click: the mark goes, and the choice is the one that comes back.
    chip.press();
    chip.setProperties(named("Gaming"), true);
    EXPECT_FALSE(state().selectedAutomatically());
    EXPECT_FALSE(chip.chosenAutomatically());
    EXPECT_EQ(setup->switcher().handChosenId(), named("Gaming")->id());
}

TEST_F(FrontSwitchScreenTest, KeepThisProfileInTheTrayAndThePanelAreOneSwitch) {
    startSwitch();
    Tray::Window window{[] {}, [] {}, [] {}};
    Tray::Options options;
    options.available = [] { return true; };
    Tray tray(window, nullptr, settings(), options);
    EXPECT_EQ(tray.keepProfileAction(), nullptr) << "not before the switch is given";
    tray.setFrontSwitch(setup.get());
    QAction* keep = tray.keepProfileAction();
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->text(), QStringLiteral("Keep this profile"));
    // Below the profiles, above "Open Veltrim".
    const QList<QAction*> actions = tray.menu()->actions();
    EXPECT_LT(actions.indexOf(keep), actions.indexOf(tray.openAction()));
    EXPECT_GT(actions.indexOf(keep), actions.indexOf(tray.profileActions().back()));

    auto screen = std::make_unique<MainScreen>(std::nullopt);
    screen->resize(1400, 800);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    state().notifyListeners();
    QTRY_VERIFY_WITH_TIMEOUT(
        screen->profilesMenu() != nullptr && screen->profilesMenu()->keepToggle() != nullptr,
        10000);
    KeepProfileToggle* toggle = screen->profilesMenu()->keepToggle();
    EXPECT_EQ(toggle->cursor().shape(), Qt::PointingHandCursor);

    keep->trigger();
    EXPECT_TRUE(setup->switcher().kept());
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(settings().load().settings.keepProfile);
    // The keyboard: Tab reaches it, Space releases it; the tray's check follows.
    toggle->setFocus(Qt::TabFocusReason);
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_FALSE(setup->switcher().kept());
    EXPECT_FALSE(keep->isChecked());
    EXPECT_FALSE(toggle->isOn());

    // Where the program in front cannot be known, neither is offered.
    setup.reset();
    startSwitch(false);
    Tray without(window, nullptr, settings(), options);
    without.setFrontSwitch(setup.get());
    EXPECT_EQ(without.keepProfileAction(), nullptr);
}

TEST_F(FrontSwitchScreenTest, TheEditorsApplicationsAddRemoveAndAreSavedWithTheProfile) {
    const auto gaming = named("Gaming");
    settings().update([&](ProgramSettings& s) {
        s.applicationRules[gaming->id()] = {{Kind::name, "shooter"}};
    });
    startSwitch();
    platform::RunningProgram editor{{"/usr/bin/editor", "editor"}, "Editor"};
    platform::RunningProgram racer{{"/games/racer/racer", "racer"}, "Racer"};
    ApplicationsPart::setProgramsSource([&] {
        return std::vector<platform::RunningProgram>{editor, racer};
    });
#ifdef _WIN32
    const std::string browsed = "C:\\Tools\\tool.exe";
    ApplicationsPart::setBrowseDialog([](QWidget*) { return QStringLiteral("C:/Tools/tool.exe"); });
#else
    const std::string browsed = "/opt/tools/tool";
    ApplicationsPart::setBrowseDialog([](QWidget*) { return QStringLiteral("/opt/tools/tool"); });
#endif

    auto* profileEditor = new ProfileEditor(gaming);
    QWidget host;
    host.resize(600, 900);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ui::VTPopup::show(&host, profileEditor);
    ApplicationsPart* part = profileEditor->applicationsPart();
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->chips().size(), 1u);
    EXPECT_EQ(part->chips()[0]->shownName(), QStringLiteral("shooter"));
    EXPECT_EQ(part->unavailableNote(), nullptr);

    // The running programs by name, then "Browse...".
    QTest::mouseClick(part->addButton(), Qt::LeftButton);
    ASSERT_NE(part->programsMenu(), nullptr);
    QStringList texts;
    for (QAction* action : part->programsMenu()->actions()) {
        if (!action->isSeparator()) texts << action->text();
    }
    EXPECT_EQ(texts, (QStringList{"Editor", "Racer", "Browse..."}));
    EXPECT_FALSE(part->programsMenu()->actions().at(0)->icon().isNull());
    part->programsMenu()->actions().at(1)->trigger();
    part->programsMenu()->close();
    part->openProgramsMenu();
    part->programsMenu()->actions().at(1)->trigger();  // the same again: kept once
    part->programsMenu()->close();
    part->openProgramsMenu();
    part->programsMenu()->actions().back()->trigger();
    part->programsMenu()->close();
    ASSERT_EQ(part->rules().size(), 3u);
    EXPECT_EQ(part->rules()[1], (ApplicationRule{Kind::path, "/games/racer/racer"}));
    EXPECT_EQ(part->rules()[2], (ApplicationRule{Kind::path, browsed}));

    // Tab goes as the part reads: from the last device's tick through the chips' remove marks,
    // then "Add program", then "Save", also for the chips added now.
    std::vector<QWidget*> tabbed;
    QWidget* next = profileEditor->rows().back();
    for (int i = 0; i < 5; ++i) {
        do {
            next = next->nextInFocusChain();
        } while (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisibleTo(&host));
        tabbed.push_back(next);
    }
    const std::vector<QWidget*> reading{
        part->chips()[0]->removeMark(), part->chips()[1]->removeMark(),
        part->chips()[2]->removeMark(), part->addButton(), profileEditor->saveButton()};
    EXPECT_EQ(tabbed, reading);

    // The first chip's remove mark by the keyboard; the focus moves on to the next mark.
    Clickable* mark = part->chips()[0]->removeMark();
    EXPECT_EQ(mark->accessibleName(), QStringLiteral("Remove shooter"));
    mark->setFocus(Qt::TabFocusReason);
    QTest::keyClick(mark, Qt::Key_Space);
    ASSERT_EQ(part->rules().size(), 2u);
    QTRY_VERIFY(part->chips()[0]->removeMark()->hasFocus());

    profileEditor->save();
    QTRY_VERIFY_WITH_TIMEOUT(
        settings().load().settings.applicationRules.count(gaming->id()) == 1 &&
            settings().load().settings.applicationRules.at(gaming->id()).size() == 2,
        10000);
    EXPECT_EQ(settings().load().settings.applicationRules.at(gaming->id())[0],
              (ApplicationRule{Kind::path, "/games/racer/racer"}));

    // Saved without a change of its programs: the settings file is not written.
    QFile::remove(QString::fromStdString(settings().path()));
    auto* unchanged = new ProfileEditor(named("Work"));
    ui::VTPopup::show(&host, unchanged);
    unchanged->save();
    finish(state().reload(true));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(settings().path())));
}

TEST_F(FrontSwitchScreenTest, TheProgramsOfAnEditedOrDeletedProfileComeBackWithItsUndo) {
    const std::int64_t gaming = named("Gaming")->id();
    const std::vector<ApplicationRule> shooter{{Kind::name, "shooter"}};
    settings().update([&](ProgramSettings& s) { s.applicationRules[gaming] = shooter; });
    UndoHistory::resetForTesting();
    startSwitch();  // the history's access to the programs comes with the switch
    const auto rules = [&] { return storedRules(gaming); };
    QWidget host;
    host.resize(600, 900);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    // Its programs alone changed: the save is one step, and the store is not written again.
    auto* editor = new ProfileEditor(named("Gaming"));
    ui::VTPopup::show(&host, editor);
    QTest::keyClick(editor->applicationsPart()->chips()[0]->removeMark(), Qt::Key_Space);
    editor->save();
    QTRY_VERIFY_WITH_TIMEOUT(rules().empty() && UndoHistory::instance().canUndo(), 10000);
    finish(UndoHistory::instance().undo());
    EXPECT_EQ(rules(), shooter);
    finish(UndoHistory::instance().redo());
    EXPECT_TRUE(rules().empty());
    finish(UndoHistory::instance().undo());
    EXPECT_EQ(rules(), shooter);

    // Deleted, its programs go with it, and come back with it.
    auto* deleting = new ProfileEditor(named("Gaming"));
    ui::VTPopup::show(&host, deleting);
    deleting->remove();
    QTRY_VERIFY_WITH_TIMEOUT(named("Gaming") == nullptr && rules().empty(), 10000);
    finish(UndoHistory::instance().undo());
    ASSERT_NE(named("Gaming"), nullptr);
    EXPECT_EQ(named("Gaming")->id(), gaming);
    EXPECT_EQ(rules(), shooter);
    finish(UndoHistory::instance().redo());
    EXPECT_EQ(named("Gaming"), nullptr);
    EXPECT_TRUE(rules().empty());
    finish(UndoHistory::instance().undo());
    ASSERT_NE(named("Gaming"), nullptr);
    EXPECT_EQ(rules(), shooter);
}

// veltrimctl's rule add and remove tell the window, which looks at the program in front again
// (the terminal veltrimctl was typed in, or the game beside it).
TEST_F(FrontSwitchScreenTest, ARuleThatAnotherProgramChangesCountsForTheProgramInFrontAtOnce) {
    startSwitch();
    watcher->bring(FakeFrontApplication::program(502, "/games/shooter"));
    auto scheduler = std::dynamic_pointer_cast<QtScheduler>(orrisk::defaultScheduler());
    QTest::qWait(static_cast<int>(ProfileSwitcher::kSettle.count()) + 200);
    ASSERT_EQ(state().selectedProfile()->name(), "Work");

    settings().update([](ProgramSettings& s) {
        s.applicationRules[named("Gaming")->id()] = {{Kind::name, "shooter"}};
    });
    reloadForAnotherProgram();
    QTRY_VERIFY_WITH_TIMEOUT(state().selectedProfile()->name() == "Gaming", 10000);
    EXPECT_TRUE(state().selectedAutomatically());

    settings().update([](ProgramSettings& s) { s.applicationRules.clear(); });
    reloadForAnotherProgram();
    QTRY_VERIFY_WITH_TIMEOUT(state().selectedProfile()->name() == "Work", 10000);
    EXPECT_FALSE(state().selectedAutomatically());
    EXPECT_TRUE(QTest::qWaitFor([&] { return scheduler->pending() == 0; }, 10000));
}

// veltrimctl's rule add and remove meanwhile: the editor's save and its undo change only what
// the editor changed.
TEST_F(FrontSwitchScreenTest, ProgramsChangedByAnotherProgramSurviveTheEditorsSaveAndItsUndo) {
    const std::int64_t gaming = named("Gaming")->id();
    const ApplicationRule shooter{Kind::name, "shooter"};
    const ApplicationRule racer{Kind::name, "racer"};
    const ApplicationRule browser{Kind::name, "browser"};
    const ApplicationRule chat{Kind::name, "chat"};
    settings().update([&](ProgramSettings& s) { s.applicationRules[gaming] = {shooter, racer}; });
    UndoHistory::resetForTesting();
    startSwitch();
    const auto rules = [&] { return storedRules(gaming); };
    QWidget host;
    host.resize(600, 900);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    auto* editor = new ProfileEditor(named("Gaming"));
    ui::VTPopup::show(&host, editor);
    settings().update([&](ProgramSettings& s) { s.applicationRules[gaming].push_back(browser); });
    QTest::keyClick(editor->applicationsPart()->chips()[0]->removeMark(), Qt::Key_Space);
    editor->save();
    QTRY_VERIFY_WITH_TIMEOUT(UndoHistory::instance().canUndo(), 10000);
    EXPECT_EQ(rules(), (std::vector<ApplicationRule>{racer, browser}));

    settings().update([&](ProgramSettings& s) { s.applicationRules[gaming] = {browser, chat}; });
    finish(UndoHistory::instance().undo());
    EXPECT_EQ(rules(), (std::vector<ApplicationRule>{browser, chat, shooter}));
    finish(UndoHistory::instance().redo());
    EXPECT_EQ(rules(), (std::vector<ApplicationRule>{browser, chat}));
}

TEST_F(FrontSwitchScreenTest, WhereTheProgramInFrontCannotBeKnownTheEditorSaysSo) {
    startSwitch(false);
    ApplicationsPart part({}, ProfileEditor::kWidth);
    ASSERT_NE(part.unavailableNote(), nullptr);
    EXPECT_TRUE(part.unavailableNote()->text().startsWith(
        QStringLiteral("Profiles cannot follow the program in front here")));
}

}  // namespace
}  // namespace veltrim
