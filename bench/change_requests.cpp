// The library requests that each kind of user change sends, read from the stand-in library's
// request log of a run that drives the real widgets of the main screen (offscreen, the demo
// devices, an unlocked profile selected, so that every change is also saved in it).
//
//   change_requests      (from the runtime layout: it finds data/resources beside itself)
//
// Prints one Markdown table row per change: the requests it sent, what they were, and what the
// change needs: the one device request of the changed part and the save of the selected profile;
// selecting a peripheral needs none.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "color_box.h"
#include "fonts.h"
#include "pointer_input.h"
#include "presentation/app.h"
#include "presentation/device_area.h"
#include "presentation/headset/headset_screen.h"
#include "presentation/headset/mic_configuration.h"
#include "presentation/headset/speaker_configuration.h"
#include "presentation/headset/volume_control.h"
#include "presentation/keyboard/keyboard_screen.h"
#include "presentation/keyboard/rgb_configuration.h"
#include "presentation/main_screen.h"
#include "presentation/mouse/dpi_configuration.h"
#include "presentation/mouse/mouse_screen.h"
#include "presentation/mouse/pr_configuration.h"
#include "presentation/mouse/rgb_configuration.h"
#include "presentation/peripherals_menu.h"
#include "presentation/shared/menu_button.h"
#include "qt_scheduler.h"
#include "startup.h"
#include "utils/async/scheduler.h"
#include "vt_checkbox.h"
#include "vt_color_picker_overlay.h"
#include "vt_continuous_color_picker.h"
#include "vt_discrete_color_picker.h"
#include "vt_dropdown.h"
#include "vt_log_slider.h"
#include "vt_slider.h"

namespace {

using nlohmann::json;
using veltrim::testing::tapWindowAt;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "change_requests: %s\n", what.c_str());
    std::exit(1);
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

// Runs the event loop until the deferred device writes, the saves and the rebuilds have run.
void settle() {
    auto scheduler = std::dynamic_pointer_cast<veltrim::QtScheduler>(orrisk::defaultScheduler());
    QElapsedTimer clock;
    clock.start();
    do {
        QTest::qWait(20);
    } while (scheduler->pending() > 0 && clock.elapsed() < 5000);
    QTest::qWait(20);
}

// "MouseDPI set", "Profile save", ...: the export and its command word.
std::string requestKind(const json& request) {
    const std::string name = request["export"];
    const json& args = request["args"];
    const bool commandFirst = name == "List" || name == "Profile" || name == "Headset";
    const json& command = args.at(commandFirst ? 0 : 1);
    return name + " " + (command.is_string() ? command.get<std::string>() : command.dump());
}

QWidget* window = nullptr;
veltrim::MainScreen* screen = nullptr;

template <typename Page>
Page* page() {
    auto* shown = dynamic_cast<Page*>(screen->deviceArea()->page());
    if (shown == nullptr) fail("the expected device page is not shown");
    return shown;
}

QPoint inWindow(QWidget* widget, QPointF local) {
    return widget->mapTo(window, local.toPoint());
}

// A press and release on a slider's track, away from its thumb.
void tapSlider(veltrim::ui::VTSlider* slider) {
    const double fraction = slider->dxPercentage() > 0.5 ? 0.1 : 0.9;
    const QRectF track = slider->trackRect();
    const QPointF at = slider->axis() == veltrim::ui::SliderAxis::horizontal
                           ? QPointF(track.left() + fraction * track.width(), track.center().y())
                           : QPointF(track.center().x(), track.top() + fraction * track.height());
    tapWindowAt(window, inWindow(slider, at));
}

// A drag of a slider's thumb to the other half of its track.
void dragSlider(veltrim::ui::VTSlider* slider) {
    const QRectF track = slider->trackRect();
    const double from = slider->dxPercentage();
    const double to = from > 0.5 ? 0.2 : 0.8;
    const auto point = [&](double fraction) {
        return slider->axis() == veltrim::ui::SliderAxis::horizontal
                   ? QPointF(track.left() + fraction * track.width(), track.center().y())
                   : QPointF(track.center().x(), track.top() + fraction * track.height());
    };
    veltrim::testing::drag(slider, point(from), {point((from + to) / 2), point(to)});
}

// Opens a mode dropdown and picks `mode`, which offers a colour, brightness and speed, so the
// changes after it have all their controls.
void chooseMode(veltrim::ui::VTDropdown* dropdown, const QString& mode) {
    if (dropdown->selectedOption() == mode) fail("the mode is already " + mode.toStdString());
    tapWindowAt(window, inWindow(dropdown, QPointF(50, 24)));
    QWidget* menu = dropdown->menuWidget();
    if (menu == nullptr) fail("the mode menu did not open");
    const int index = dropdown->options().indexOf(mode);
    if (index < 0) fail("no mode " + mode.toStdString());
    tapWindowAt(window, menu->mapTo(window, dropdown->menuItemRect(index).center()));
}

// A tap on the box of a palette colour other than `current`.
void tapOtherBox(veltrim::ui::VTDiscreteColorPicker* picker, QRgb current) {
    for (auto* box : picker->boxes()) {
        if (box->color() != current) {
            tapWindowAt(window, inWindow(box, box->rect().center()));
            return;
        }
    }
    fail("the palette offers no other colour");
}

veltrim::ui::VTDiscreteColorPicker* openPalette(veltrim::ui::VTColorPickerOverlay* dot) {
    tapWindowAt(window, inWindow(dot, dot->rect().center()));
    QWidget* panel = dot->openPanel();
    if (panel == nullptr) fail("the colour panel did not open");
    auto* picker = panel->findChild<veltrim::ui::VTDiscreteColorPicker*>();
    if (picker == nullptr) fail("the colour panel holds no palette");
    return picker;
}

void selectRow(int row) {
    auto* menu = screen->peripheralsMenu();
    if (menu == nullptr || row >= static_cast<int>(menu->rows().size())) fail("no such menu row");
    QWidget* button = menu->rows()[row];
    tapWindowAt(window, inWindow(button, button->rect().center()));
}

struct Change {
    const char* name;
    std::function<void()> act;
    // Request kinds, e.g. "MouseDPI set". A change recorded in a profile reads that profile afresh
    // before saving it (under the store's lock), so that another program's change since the
    // window's last read is kept, not overwritten: a get and a save.
    std::vector<std::string> needed;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir work;
    qputenv("CORVANE_HOME", work.filePath("store").toUtf8());
    qputenv("CORVANE_LOG", work.filePath("requests.jsonl").toUtf8());
    qunsetenv("CORVANE_DEVICES");
    qunsetenv("CORVANE_FAULTS");
    qunsetenv("CORVANE_LATENCY_MS");

    orrisk::setDefaultScheduler(std::make_shared<veltrim::QtScheduler>());
    if (const auto error = veltrim::initializeApplication(true)) fail(error->toStdString());
    veltrim::ui::loadFonts(veltrim::ui::defaultFontsDirectory());

    // An unlocked profile of the connected devices, selected: each change is recorded in it.
    auto& state = veltrim::AppState::instance();
    auto gaming = orrisk::Profile::fromPeripherals(1, "Gaming", *state.peripherals(), 1);
    orrisk::peripheralsManager->saveProfile(gaming).detach();
    state.reload(true).detach();
    settle();
    state.setSelectedProfile(gaming);

    veltrim::App app(std::nullopt);
    window = &app;
    screen = app.mainScreen();
    app.resize(1400, 800);
    app.show();
    if (!QTest::qWaitForWindowExposed(&app)) fail("the window was not shown");
    settle();

    const auto mouse = [] { return page<veltrim::MouseScreen>(); };
    const auto keyboard = [] { return page<veltrim::KeyboardScreen>(); };
    const auto headset = [] { return page<veltrim::HeadsetScreen>(); };
    // The device area cross-fades to a new page; the changes wait for it.
    const auto select = [](int row) {
        return [row] {
            selectRow(row);
            settle();
            if (!QTest::qWaitFor([] { return !screen->deviceArea()->isFading(); }, 5000)) {
                fail("the device page never stopped fading");
            }
        };
    };
    const std::vector<Change> changes = {
        {"select the mouse (menu row)", select(0), {}},
        {"mouse lighting mode", [&] { chooseMode(mouse()->rgbConfiguration()->modeDropdown(), "breathing"); },
         {"MouseRGB set", "Profile get", "Profile save"}},
        {"mouse lighting colour",
         [&] {
             auto* picker = mouse()->rgbConfiguration()->colorPickers().at(0);
             const QRectF bar = picker->barRect();
             const double x = bar.left() + (picker->position() > 0.5 ? 0.2 : 0.8) * bar.width();
             tapWindowAt(window, inWindow(picker, QPointF(x, bar.center().y())));
         },
         {"MouseRGB set", "Profile get", "Profile save"}},
        {"mouse lighting brightness", [&] { tapSlider(mouse()->rgbConfiguration()->brightnessSlider()); },
         {"MouseRGB set", "Profile get", "Profile save"}},
        {"mouse lighting speed", [&] { tapSlider(mouse()->rgbConfiguration()->speedSlider()); },
         {"MouseRGB set", "Profile get", "Profile save"}},
        {"DPI stage (drag)", [&] { dragSlider(mouse()->dpiConfiguration()->slider(1)); },
         {"MouseDPI set", "Profile get", "Profile save"}},
        {"DPI stage colour",
         [&] {
             auto* dot = mouse()->dpiConfiguration()->colorDot(0);
             tapOtherBox(openPalette(dot), dot->selectedColor());
         },
         {"MouseDPI set", "Profile get", "Profile save"}},
        {"polling rate", [&] { tapSlider(mouse()->prConfiguration()->slider()); },
         {"MousePollingRate set", "Profile get", "Profile save"}},
        {"select the keyboard (menu row)", select(1), {}},
        {"keyboard lighting mode",
         [&] { chooseMode(keyboard()->rgbConfiguration()->modeDropdown(), "breathing"); },
         {"KeyboardRGB set", "Profile get", "Profile save"}},
        {"keyboard lighting colour",
         [&] {
             auto* picker = keyboard()->rgbConfiguration()->colorPickers().at(0);
             tapOtherBox(picker, picker->selectedColor());
         },
         {"KeyboardRGB set", "Profile get", "Profile save"}},
        {"keyboard lighting brightness",
         [&] { tapSlider(keyboard()->rgbConfiguration()->brightnessSlider()); },
         {"KeyboardRGB set", "Profile get", "Profile save"}},
        {"keyboard lighting speed", [&] { tapSlider(keyboard()->rgbConfiguration()->speedSlider()); },
         {"KeyboardRGB set", "Profile get", "Profile save"}},
        {"select the headset (menu row)", select(2), {}},
        {"headset volume",
         [&] { tapSlider(headset()->speakerConfiguration()->volume().slider()); },
         {"Headset set", "Profile get", "Profile save"}},
        {"headset left volume",
         [&] { tapSlider(headset()->speakerConfiguration()->leftVolume().slider()); },
         {"Headset set", "Profile get", "Profile save"}},
        {"headset right volume",
         [&] { tapSlider(headset()->speakerConfiguration()->rightVolume().slider()); },
         {"Headset set", "Profile get", "Profile save"}},
        {"headset mute",
         [&] {
             auto* box = headset()->speakerConfiguration()->muteBox();
             tapWindowAt(window, inWindow(box, QPointF(8, 8)));
         },
         {"Headset set", "Profile get", "Profile save"}},
        {"microphone volume", [&] { tapSlider(headset()->micConfiguration()->volume().slider()); },
         {"Headset set", "Profile get", "Profile save"}},
        {"microphone mute",
         [&] {
             auto* box = headset()->micConfiguration()->muteBox();
             tapWindowAt(window, inWindow(box, QPointF(8, 8)));
         },
         {"Headset set", "Profile get", "Profile save"}},
    };

    std::printf("| user change | requests | sent | needed | only what it needs |\n");
    std::printf("|---|---:|---|---:|---|\n");
    for (const Change& change : changes) {
        const std::size_t mark = requestLog().size();
        change.act();
        settle();
        const std::vector<json> log = requestLog();
        std::map<std::string, int> sent;
        for (std::size_t i = mark; i < log.size(); ++i) ++sent[requestKind(log[i])];
        std::map<std::string, int> needed;
        for (const auto& kind : change.needed) ++needed[kind];
        std::string text;
        for (const auto& [kind, count] : sent) {
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
        }
        const int total = static_cast<int>(log.size() - mark);
        std::printf("| %s | %d | %s | %zu | %s |\n", change.name, total,
                    text.empty() ? "none" : text.c_str(), change.needed.size(),
                    sent == needed ? "yes" : "no");
    }
    std::fflush(stdout);
    return 0;
}
