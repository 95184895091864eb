// The device monitor's coalescing, diff and poll, with a fake event source and a manual clock.

#include "application/device_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fake_device_events.h"
#include "utils/async/manual_scheduler.h"

namespace veltrim {
namespace {

using orrisk::PeripheralType;
using std::chrono::milliseconds;
using ::testing::ElementsAreArray;
using Device = DeviceMonitor::Device;

// Drives DeviceMonitor through a table of timed steps. MonitorRig wires a fake event source into
// the monitor's devicesChanged and resumed, gives it a listing lambda that counts calls and either
// returns the scripted devices or throws, and writes each reported Change as text such as "+id -id
// resumed". The test moves the shared ManualScheduler to each step's time, runs the step, then
// runs on to the case's end. It then checks how many listings ran, the change texts in order, and
// that the monitor has settled. A last test checks that destroying the monitor leaves nothing that
// still lists.
const Device kMouse{PeripheralType::mouse, "1000:0001", "Bench Mouse"};
// Same name as kMouse with another id, so the case with both connected shows that removal is
// judged by id and not by name.
const Device kTwin{PeripheralType::mouse, "1000:0002", "Bench Mouse"};
const Device kKeyboard{PeripheralType::keyboard, "2000:0001", "Bench Keys"};

// The monitor's poll interval; cases that run exactly kPoll or kPoll * 3 rely on one listing per
// interval.
constexpr milliseconds kPoll{5000};

// The monitor between a fake event source, a scripted listing and a manual clock; every change
// it tells is written down as text.
class MonitorRig {
public:
    // The parameter shadows the member, and the member takes it by move, so the body uses
    // this->connected and never the moved-from parameter.
    explicit MonitorRig(std::vector<Device> connected) : connected(std::move(connected)) {
        events.start({[this](const std::string& hint) { monitor.devicesChanged(hint); },
                      [this] { monitor.resumed(); }});
        // Handing start the initial set keeps start from counting as a listing: the idle case
        // expects exactly three listings in three poll intervals.
        monitor.start(this->connected);
    }

    // Shared with the monitor; the destruction test keeps advancing it after the monitor is gone.
    std::shared_ptr<orrisk::ManualScheduler> scheduler =
        std::make_shared<orrisk::ManualScheduler>();
    platform::FakeDeviceEvents events;
    std::vector<Device> connected;
    bool listingFails = false;
    int listings = 0;
    std::vector<std::string> changes;
    // Declared last, so the scheduler, lists and flags its lambdas use are all constructed before
    // it and destroyed after it.
    DeviceMonitor monitor{scheduler,
                          [this] {
                              ++listings;
                              // A failed listing throws instead of returning an empty list, so the
                              // monitor can tell no answer from no devices.
                              if (listingFails) throw std::runtime_error("no answer");
                              return connected;
                          },
                          [this](const DeviceMonitor::Change& change) {
                              std::string text;
                              // One text per Change: arrivals first, then removals, each id
                              // followed by a space, then "resumed" if set.
                              for (const auto& d : change.arrived) text += "+" + d.id + " ";
                              for (const auto& d : change.removed) text += "-" + d.id + " ";
                              if (change.resumed) text += "resumed";
                              changes.push_back(text);
                          },
                          kPoll};
};

struct Step {
    // Time from the start at which act runs; steps must be in increasing order, because the test
    // advances by the difference from the previous step.
    milliseconds at;
    std::function<void(MonitorRig&)> act;
};

struct MonitorCase {
    const char* name;
    std::vector<Device> before;
    std::vector<Step> steps;
    // How long the clock runs from the start.
    milliseconds runFor;
    // Expected number of calls to the listing lambda over the whole run, failed calls included.
    int listings;
    std::vector<std::string> changes;
};

// Its name in the test's output, instead of the bytes of the case.
void PrintTo(const MonitorCase& c, std::ostream* out) {
    *out << c.name;
}

// Changes only what the next listing returns and sends no event, so a case can show that the poll
// alone finds the device.
void plug(MonitorRig& rig, const Device& device) {
    rig.connected.push_back(device);
}

void unplug(MonitorRig& rig, const Device& device) {
    // Removes by sameAs, so unplugging kTwin leaves kMouse even though both have the same name.
    std::erase_if(rig.connected, [&](const Device& d) { return d.sameAs(device); });
}

// Built once and returned by reference, because ValuesIn reads the table when the suite is
// instantiated.
const std::vector<MonitorCase>& monitorCases() {
    static const std::vector<MonitorCase> cases = {
        {"six arrival events in 300 ms give one listing",
         {kMouse},
         {{milliseconds(0),
           [](MonitorRig& r) {
               // Six events 60 ms apart still give one listing within the second, so events that
               // close together are coalesced; only the first names the device.
               plug(r, kKeyboard);
               r.events.deviceChanged("2000:0001");
           }},
          {milliseconds(60), [](MonitorRig& r) { r.events.deviceChanged(); }},
          {milliseconds(120), [](MonitorRig& r) { r.events.deviceChanged(); }},
          {milliseconds(180), [](MonitorRig& r) { r.events.deviceChanged(); }},
          {milliseconds(240), [](MonitorRig& r) { r.events.deviceChanged(); }},
          {milliseconds(300), [](MonitorRig& r) { r.events.deviceChanged(); }}},
         milliseconds(1000),
         1,
         {"+2000:0001 "}},
        {"a removal and an arrival of the same device give one re-apply",
         {kMouse, kKeyboard},
         {{milliseconds(0), [](MonitorRig& r) { r.events.deviceChanged("2000:0001"); }},
          {milliseconds(150), [](MonitorRig& r) { r.events.deviceChanged("2000:0001"); }}},
         milliseconds(1000),
         1,
         {"+2000:0001 "}},
        {"a removal seen by one listing and the arrival by the next: one re-apply",
         {kMouse, kKeyboard},
         {{milliseconds(0),
           [](MonitorRig& r) {
               // These events are 600 ms apart and give two listings, so they fall outside one
               // coalescing window and each diff is told separately.
               unplug(r, kKeyboard);
               r.events.deviceChanged("2000:0001");
           }},
          {milliseconds(600),
           [](MonitorRig& r) {
               plug(r, kKeyboard);
               r.events.deviceChanged("2000:0001");
           }}},
         milliseconds(1500),
         2,
         {"-2000:0001 ", "+2000:0001 "}},
        {"an event without a name and nothing changed tells nothing",
         {kMouse},
         {{milliseconds(0), [](MonitorRig& r) { r.events.deviceChanged(); }}},
         milliseconds(1000),
         1,
         {}},
        {"a resume is told once with its listing, nothing else changed",
         {kMouse, kKeyboard},
         {{milliseconds(0), [](MonitorRig& r) { r.events.resume(); }},
          {milliseconds(100), [](MonitorRig& r) { r.events.resume(); }}},
         milliseconds(1000),
         1,
         {"resumed"}},
        {"the poll alone finds a device that sent no event, within one interval",
         {kMouse},
         {{milliseconds(10), [](MonitorRig& r) { plug(r, kKeyboard); }}},
         kPoll,
         1,
         {"+2000:0001 "}},
        {"a poll with nothing changed tells nothing",
         {kMouse, kKeyboard},
         {},
         kPoll * 3,
         3,
         {}},
        {"two devices of one model: only the one that went is told",
         {kMouse, kTwin},
         {{milliseconds(0),
           [](MonitorRig& r) {
               unplug(r, kTwin);
               r.events.deviceChanged();
           }}},
         milliseconds(1000),
         1,
         {"-1000:0002 "}},
        {"a failed listing is no removal; the resume waits for the next listing that works",
         {kMouse},
         {{milliseconds(0),
           [](MonitorRig& r) {
               // The resume's listing throws; mouse is not told as removed, the flag clears at 1
               // s, and the poll listing at kPoll works and carries the "resumed".
               r.listingFails = true;
               r.events.resume();
           }},
          {milliseconds(1000), [](MonitorRig& r) { r.listingFails = false; }}},
         kPoll,
         2,
         {"resumed"}},
    };
    return cases;
}

class MonitorTableTest : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(MonitorTableTest, ListsAndTellsAsExpected) {
    const MonitorCase& c = GetParam();
    MonitorRig rig(c.before);
    milliseconds now{0};
    for (const auto& step : c.steps) {
        // Advances only by the gap since the previous step, so timers due in between fire before
        // the step acts.
        rig.scheduler->advance(step.at - now);
        now = step.at;
        step.act(rig);
    }
    rig.scheduler->advance(c.runFor - now);
    EXPECT_EQ(rig.listings, c.listings);
    EXPECT_THAT(rig.changes, ElementsAreArray(c.changes));
    // Settled means the monitor has no pending work left once the run is over.
    EXPECT_TRUE(rig.monitor.settled());
}

INSTANTIATE_TEST_SUITE_P(Events, MonitorTableTest, ::testing::ValuesIn(monitorCases()),
                         [](const auto& info) {
                             std::string name;
                             // Parameter test names may hold only letters, digits and underscores,
                             // so every other character of the sentence becomes '_'.
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 // The cast keeps isalnum away from negative char values, which it
                                 // does not accept.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST(DeviceMonitorTest, NothingRunsOnceTheMonitorIsGone) {
    auto scheduler = std::make_shared<orrisk::ManualScheduler>();
    int listings = 0;
    {
        DeviceMonitor monitor(
            scheduler, [&] { return ++listings, std::vector<Device>{}; },
            [](const auto&) {}, kPoll);
        monitor.start();
        monitor.devicesChanged();
    }
    scheduler->advance(kPoll * 2);
    // No time passes inside the scope, so the single expected listing is made there; the coalesced
    // event and the two poll intervals after destruction must add none.
    EXPECT_EQ(listings, 1);
}

}  // namespace
}  // namespace veltrim
