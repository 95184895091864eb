/*
 * Turns the difference between two device configurations into short "Label: from -> to" lines, and
 * merges configurations so that only the settings an edit changed are written. describeDifferences
 * picks the helper from the concrete type of `before`: mouse, keyboard or headset. describeChange
 * joins the resulting lines, or returns the lighting-mode line alone. sharingUnchangedParts reuses
 * the current lighting and DPI objects whose values equal the target's. withChangesOf takes each
 * setting from `to` where `from` and `to` differ, and from `current` where they agree. A null
 * input or mismatched types give back `to` or `target` unchanged.
 */
#include "application/change_text.h"

#include <cctype>
#include <optional>

#include "domain/peripherals/headset/headset_configuration.h"
#include "domain/peripherals/keyboard/keyboard_configuration.h"
#include "domain/peripherals/mouse/mouse_configuration.h"
#include "utils/color.h"

namespace veltrim {

namespace {

std::string arrow(const std::string& label, const std::string& from, const std::string& to) {
    return label + ": " + from + " -> " + to;
}

// An unset brightness or speed prints as "none".
std::string number(std::optional<std::int64_t> value) {
    return value ? std::to_string(*value) : std::string("none");
}

std::string color(std::int64_t value) {
    return "#" + orrisk::intColorToHex(value);
}

// A mode as the mode dropdown shows it: "two_tone" -> "Two Tone" (the kit's capitalize).
std::string modeText(const std::string& mode) {
    // Strings shorter than two characters are upper-cased whole ("x" gives "X"). Longer ones
    // capitalise the first letter after each '_' and keep the rest: "two_tone" gives "Two Tone".
    if (mode.size() < 2) {
        std::string upper = mode;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper;
    }
    std::string text;
    bool start = true;
    for (const char c : mode) {
        if (c == '_') {
            text += ' ';
            start = true;
        } else {
            text += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            start = false;
        }
    }
    return text;
}

std::string onOff(bool value) {
    return value ? "on" : "off";
}

// Two null lists are equal. A null list never equals a present one, even an empty one.
bool sameColors(const orrisk::ColorList& a, const orrisk::ColorList& b) {
    if (a == nullptr || b == nullptr) return a == b;
    return *a == *b;
}

// By value, not by the colour list's identity as PeripheralRGB's own comparison.
bool sameLighting(const orrisk::PeripheralRGB& a, const orrisk::PeripheralRGB& b) {
    return a.mode() == b.mode() && sameColors(a.colors(), b.colors()) && a.speed() == b.speed() &&
           a.brightness() == b.brightness();
}

// Lines come in the order mode, colours, brightness, speed. When the colour counts differ, only a
// count line ("Colours: 2 -> 3") is written, with no per-colour lines. A single colour is labelled
// "Colour"; with several, changed ones are numbered from 1 ("Colour 2").
void lighting(const orrisk::PeripheralRGB& a, const orrisk::PeripheralRGB& b,
              std::vector<std::string>& lines) {
    if (a.mode() != b.mode()) {
        lines.push_back(arrow("Lighting mode", modeText(a.mode()), modeText(b.mode())));
    }
    const std::size_t countA = a.colors() ? a.colors()->size() : 0;
    const std::size_t countB = b.colors() ? b.colors()->size() : 0;
    if (countA == countB) {
        for (std::size_t i = 0; i < countA; ++i) {
            const std::int64_t from = (*a.colors())[i];
            const std::int64_t to = (*b.colors())[i];
            if (from == to) continue;
            const std::string label =
                countA == 1 ? std::string("Colour") : "Colour " + std::to_string(i + 1);
            lines.push_back(arrow(label, color(from), color(to)));
        }
    } else {
        lines.push_back(arrow("Colours", std::to_string(countA), std::to_string(countB)));
    }
    if (a.brightness() != b.brightness()) {
        lines.push_back(arrow("Brightness", number(a.brightness()), number(b.brightness())));
    }
    if (a.speed() != b.speed()) lines.push_back(arrow("Speed", number(a.speed()), number(b.speed())));
}

// Expects rgb() and dpi() to be set on both configurations. Lighting lines come first, so a mode
// change is always the first line.
void mouse(const orrisk::MouseConfiguration& a, const orrisk::MouseConfiguration& b,
           std::vector<std::string>& lines) {
    lighting(*a.rgb(), *b.rgb(), lines);
    if (a.pr() != b.pr()) {
        lines.push_back(arrow("Polling rate", std::to_string(a.pr()), std::to_string(b.pr())));
    }
    const auto& stagesA = a.dpi()->values();
    const auto& stagesB = b.dpi()->values();
    // A different number of stages gives one count line and stops, since stages can no longer be
    // paired by position.
    if (stagesA.size() != stagesB.size()) {
        lines.push_back(
            arrow("DPI stages", std::to_string(stagesA.size()), std::to_string(stagesB.size())));
        return;
    }
    for (std::size_t i = 0; i < stagesA.size(); ++i) {
        const std::string stage = "DPI stage " + std::to_string(i + 1);
        if (stagesA[i].value() != stagesB[i].value()) {
            lines.push_back(arrow(stage, std::to_string(stagesA[i].value()),
                                  std::to_string(stagesB[i].value())));
        }
        if (stagesA[i].color() != stagesB[i].color()) {
            lines.push_back(
                arrow(stage + " colour", color(stagesA[i].color()), color(stagesB[i].color())));
        }
    }
}

// Checks in a fixed order: speaker volume, speaker mute, left and right volume, then microphone
// volume and mute.
void headset(const orrisk::HeadsetConfiguration& a, const orrisk::HeadsetConfiguration& b,
             std::vector<std::string>& lines) {
    const auto& sa = *a.speaker();
    const auto& sb = *b.speaker();
    const auto volume = [&](const char* label, std::int64_t from, std::int64_t to) {
        if (from != to) lines.push_back(arrow(label, std::to_string(from), std::to_string(to)));
    };
    volume("Volume", sa.volume(), sb.volume());
    if (sa.mute() != sb.mute()) lines.push_back(arrow("Speaker mute", onOff(sa.mute()), onOff(sb.mute())));
    volume("Left volume", sa.leftChannelVolume(), sb.leftChannelVolume());
    volume("Right volume", sa.rightChannelVolume(), sb.rightChannelVolume());
    volume("Microphone volume", a.mic()->volume(), b.mic()->volume());
    if (a.mic()->mute() != b.mic()->mute()) {
        lines.push_back(arrow("Microphone mute", onOff(a.mic()->mute()), onOff(b.mic()->mute())));
    }
}

}  // namespace

// The type of `before` chooses the comparison. An `after` of another type, or a type not handled
// here, gives no lines.
std::vector<std::string> describeDifferences(const orrisk::Configuration& before,
                                             const orrisk::Configuration& after) {
    std::vector<std::string> lines;
    using orrisk::HeadsetConfiguration;
    using orrisk::KeyboardConfiguration;
    using orrisk::MouseConfiguration;
    if (const auto* a = dynamic_cast<const MouseConfiguration*>(&before)) {
        if (const auto* b = dynamic_cast<const MouseConfiguration*>(&after)) mouse(*a, *b, lines);
    } else if (const auto* a = dynamic_cast<const KeyboardConfiguration*>(&before)) {
        if (const auto* b = dynamic_cast<const KeyboardConfiguration*>(&after)) {
            lighting(*a->rgb(), *b->rgb(), lines);
        }
    } else if (const auto* a = dynamic_cast<const HeadsetConfiguration*>(&before)) {
        if (const auto* b = dynamic_cast<const HeadsetConfiguration*>(&after)) headset(*a, *b, lines);
    }
    return lines;
}

// Gives "" when nothing differs. Example: a mode change from "static" to "wave" that also
// recoloured gives just "Lighting mode: Static -> Wave". Without a mode change the lines are
// joined, as in "Brightness: 50 -> 80, Speed: 1 -> 2".
std::string describeChange(const orrisk::Configuration& before,
                           const orrisk::Configuration& after) {
    const std::vector<std::string> lines = describeDifferences(before, after);
    if (lines.empty()) return {};
    // The lighting mode's line comes first when it changed: what follows is its consequence.
    if (lines.front().rfind("Lighting mode: ", 0) == 0) return lines.front();
    std::string text = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) text += ", " + lines[i];
    return text;
}

std::shared_ptr<const orrisk::Configuration> sharingUnchangedParts(
    const std::shared_ptr<const orrisk::Configuration>& current,
    const std::shared_ptr<const orrisk::Configuration>& target) {
    using orrisk::KeyboardConfiguration;
    using orrisk::MouseConfiguration;
    // For a mouse, the polling rate always comes from the target. Lighting and DPI reuse current's
    // objects when their values match, so PeripheralRGB's identity-based comparison sees an
    // unchanged colour list as equal.
    if (current == nullptr || target == nullptr) return target;
    const auto* a = dynamic_cast<const MouseConfiguration*>(current.get());
    const auto* b = dynamic_cast<const MouseConfiguration*>(target.get());
    if (a != nullptr && b != nullptr) {
        return std::make_shared<const MouseConfiguration>(
            sameLighting(*a->rgb(), *b->rgb()) ? a->rgb() : b->rgb(), b->pr(),
            *a->dpi() == *b->dpi() ? a->dpi() : b->dpi());
    }
    const auto* k = dynamic_cast<const KeyboardConfiguration*>(current.get());
    const auto* l = dynamic_cast<const KeyboardConfiguration*>(target.get());
    // A keyboard whose lighting differs gets the target object itself.
    if (k != nullptr && l != nullptr && sameLighting(*k->rgb(), *l->rgb())) {
        return std::make_shared<const KeyboardConfiguration>(k->rgb());
    }
    // The headset's settings are compared value by value when written.
    return target;
}

namespace {

// Example: current 1000, from 800, to 800 gives 1000; from 800, to 1600 gives 1600.
template <typename T>
const T& chosen(const T& current, const T& from, const T& to) {
    return from == to ? current : to;
}

// Compares whole DPIValue objects, so a changed stage takes both its value and its colour from
// `to`. Example: now [500,800,3200], from [400,800,3200], to [400,1200,3200] gives
// [500,1200,3200]. If any of the three lists differs in length, `to` is used whole.
std::shared_ptr<const orrisk::MouseDPI> stagesWithChanges(
    const std::shared_ptr<const orrisk::MouseDPI>& current,
    const std::shared_ptr<const orrisk::MouseDPI>& from,
    const std::shared_ptr<const orrisk::MouseDPI>& to) {
    if (*from == *to) return current;
    const auto& now = current->values();
    const auto& a = from->values();
    const auto& b = to->values();
    if (now.size() != a.size() || a.size() != b.size()) return to;
    std::vector<orrisk::DPIValue> stages;
    for (std::size_t i = 0; i < b.size(); ++i) stages.push_back(chosen(now[i], a[i], b[i]));
    return std::make_shared<const orrisk::MouseDPI>(std::move(stages));
}

}  // namespace

std::shared_ptr<const orrisk::Configuration> withChangesOf(
    const std::shared_ptr<const orrisk::Configuration>& current,
    const std::shared_ptr<const orrisk::Configuration>& from,
    const std::shared_ptr<const orrisk::Configuration>& to) {
    using orrisk::HeadsetConfiguration;
    using orrisk::KeyboardConfiguration;
    using orrisk::MouseConfiguration;
    // A current configuration for which isDrawn() holds is replaced whole by `to`. So is any null
    // input.
    if (current == nullptr || from == nullptr || to == nullptr || current->isDrawn()) return to;
    if (const auto* now = dynamic_cast<const MouseConfiguration*>(current.get())) {
        const auto* a = dynamic_cast<const MouseConfiguration*>(from.get());
        const auto* b = dynamic_cast<const MouseConfiguration*>(to.get());
        if (a == nullptr || b == nullptr) return to;
        return std::make_shared<const MouseConfiguration>(
            sameLighting(*a->rgb(), *b->rgb()) ? now->rgb() : b->rgb(),
            chosen(now->pr(), a->pr(), b->pr()), stagesWithChanges(now->dpi(), a->dpi(), b->dpi()));
    }
    if (dynamic_cast<const KeyboardConfiguration*>(current.get()) != nullptr) {
        const auto* a = dynamic_cast<const KeyboardConfiguration*>(from.get());
        const auto* b = dynamic_cast<const KeyboardConfiguration*>(to.get());
        if (a == nullptr || b == nullptr) return to;
        return sameLighting(*a->rgb(), *b->rgb()) ? current : to;
    }
    // Headset settings merge one by one. Example: the edit raised the volume from 50 to 70 while
    // another program muted the mic: the result has volume 70 and the mic still muted.
    if (const auto* now = dynamic_cast<const HeadsetConfiguration*>(current.get())) {
        const auto* a = dynamic_cast<const HeadsetConfiguration*>(from.get());
        const auto* b = dynamic_cast<const HeadsetConfiguration*>(to.get());
        if (a == nullptr || b == nullptr) return to;
        const auto& s = *now->speaker();
        const auto& sa = *a->speaker();
        const auto& sb = *b->speaker();
        const auto& m = *now->mic();
        const auto& ma = *a->mic();
        const auto& mb = *b->mic();
        return std::make_shared<const HeadsetConfiguration>(
            std::make_shared<const orrisk::HeadsetSpeaker>(
                chosen(s.mute(), sa.mute(), sb.mute()),
                chosen(s.volume(), sa.volume(), sb.volume()),
                chosen(s.leftChannelVolume(), sa.leftChannelVolume(), sb.leftChannelVolume()),
                chosen(s.rightChannelVolume(), sa.rightChannelVolume(), sb.rightChannelVolume())),
            std::make_shared<const orrisk::HeadsetMic>(
                chosen(m.mute(), ma.mute(), mb.mute()),
                chosen(m.volume(), ma.volume(), mb.volume())));
    }
    return to;
}

}  // namespace veltrim
