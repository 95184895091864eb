/*
 * Turns KEY=VALUE assignments into a new configuration for a mouse, keyboard or headset, and
 * builds the rows, keys, offered values and one-line summary that describe a device's current
 * settings. Each edit starts from the device's configuration (corrected against its options for
 * mouse and keyboard), applies mode and whole-list changes in a first pass and every other
 * assignment in a second, and checks each against the options, throwing CommandError through
 * refuse at the first bad one. Lighting edits of both mouse and keyboard go through LightingEdit,
 * which holds the current RGB value and replaces it through copyWith after each checked change.
 * The public functions pick the device kind with dynamic_cast.
 */
#include "device_settings.h"

#include <algorithm>
#include <optional>

#include "command_error.h"
#include "domain/peripherals/decimal_text.h"
#include "domain/peripherals/headset/headset.h"
#include "domain/peripherals/keyboard/keyboard.h"
#include "domain/peripherals/mouse/mouse.h"
#include "lookup.h"
#include "text.h"
#include "utils/color.h"

namespace veltrimctl {

namespace {

using orrisk::ColorList;
using orrisk::RGBMode;

// The gap between allowed DPI values, counted from the options' min, shared by checkedDpi and
// dpiRange so the check and the shown range agree.
constexpr std::int64_t kDpiStep = 100;
// Shown as a row's value when the setting has none, such as colours in a mode without colour
// spots.
const char* const kNone = "-";

// Every rejection goes through here, so each message starts with the assignment as parsed, such as
// "pr=999: polling rate not allowed; ...". Being noreturn lets callers such as checkedSwitch end
// without a return.
[[noreturn]] void refuse(const Assignment& assignment, const std::string& problem) {
    throw CommandError(assignment.key + "=" + assignment.value + ": " + problem);
}

// The assignment's value as a whole number; refuses it when parseDecimal gives nothing.
std::int64_t number(const Assignment& assignment) {
    const auto value = orrisk::parseDecimal(assignment.value);
    if (!value) refuse(assignment, "not a whole number");
    return *value;
}

// The assignment's key as "<prefix>N" or "<prefix>N<suffix>": N, from 1; none when the key has
// another shape.
std::optional<std::int64_t> numberedKey(const std::string& key, const std::string& prefix,
                                        const std::string& suffix = "") {
    // The key must be longer than prefix and suffix together, so at least one character is left
    // for N. Example: "dpi.2.color" with "dpi." and ".color" leaves "2"; "dpi.2" with suffix
    // ".color" is too short and gives none.
    if (key.size() <= prefix.size() + suffix.size() || key.rfind(prefix, 0) != 0 ||
        key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    const std::string digits =
        key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    // Only digits pass, so "dpi.2.color" read without a suffix leaves "2.color" and gives none;
    // this keeps the dpi.N branch of editMouse from taking dpi.N.color keys.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // N = 0 passes here; checkSpot and the stage check of editMouse refuse it.
    return orrisk::parseDecimal(digits);
}

// Each colour as hex, joined by `separator`: "," in rows, ", " in messages, " " in summaries.
std::string colorList(const std::vector<std::int64_t>& colors, const std::string& separator) {
    std::vector<std::string> texts;
    for (const auto color : colors) texts.push_back(orrisk::intColorToHex(color));
    return joined(texts, separator);
}

std::string colorCount(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " colour" : " colours");
}

// Spots are numbered from 1. Example: a mode with 3 spots and color.4 gives "this lighting mode
// has 3 colours (color.1 to color.3)".
void checkSpot(const Assignment& assignment, std::int64_t spot, std::int64_t spots) {
    if (spots == 0) refuse(assignment, "this lighting mode has no colours");
    if (spot < 1 || spot > spots) {
        refuse(assignment, "this lighting mode has " + colorCount(spots) + " (color.1 to color." +
                               std::to_string(spots) + ")");
    }
}

// A colour the user typed, from the palette when one is given.
std::int64_t checkedColor(const Assignment& assignment, std::string_view text,
                          const std::vector<std::int64_t>* palette) {
    // parseColor rejects the text when it is not a colour; the message then shows the expected
    // form.
    const auto color = parseColor(text);
    if (!color) {
        refuse(assignment,
               inQuotes(text) + " is not a colour; write six hex digits such as ff8000");
    }
    // An empty or absent palette accepts any colour; otherwise the colour must be one of the
    // palette's exactly.
    if (palette != nullptr && !palette->empty() &&
        std::find(palette->begin(), palette->end(), *color) == palette->end()) {
        refuse(assignment, "colour " + orrisk::intColorToHex(*color) +
                               " is not offered; allowed: " + colorList(*palette, ", "));
    }
    return *color;
}

// Always gives at least one part: empty text gives one empty part and "a,,b" gives three. When
// find returns npos, substr takes the rest of the text. So "colors=" yields one empty colour,
// which checkedColor refuses.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// ---- lighting (mouse and keyboard) ----

std::string modeOffer(const RGBMode& mode) {
    std::vector<std::string> parts;
    // The colour count, or "no colours", then the speed and brightness lists only when the mode
    // offers them, joined with "; ".
    parts.push_back(mode.colorSpots() == 0 ? "no colours" : colorCount(mode.colorSpots()));
    if (!mode.speeds().empty()) parts.push_back("speed " + valueList(mode.speeds()));
    if (!mode.brightnesses().empty()) {
        parts.push_back("brightness " + valueList(mode.brightnesses()));
    }
    return joined(parts, "; ");
}

std::string lightingSummary(const orrisk::PeripheralRGB& rgb) {
    // The mode's name is the device's own text.
    std::string text = visible(rgb.mode());
    // Colours are added only when present and non-empty; speed and brightness only when set.
    if (rgb.colors() != nullptr && !rgb.colors()->empty()) {
        text += " " + colorList(*rgb.colors(), " ");
    }
    if (rgb.speed()) text += " speed " + std::to_string(*rgb.speed());
    if (rgb.brightness()) text += " brightness " + std::to_string(*rgb.brightness());
    return text;
}

// Edits one lighting value of kind RGB (MouseRGB or KeyboardRGB) with the core's copyWith and
// rectified, so a mode change corrects colours, speed and brightness as the manager would.
template <typename RGB>
class LightingEdit {
public:
    // `rgb` must already be corrected against `options` (its mode is offered). With
    // `paletteColors` the colours must come from the options' palette.
    LightingEdit(std::shared_ptr<const RGB> rgb, const orrisk::PeripheralRGBOptions& options,
                 bool paletteColors)
        : _rgb(std::move(rgb)), _options(options), _paletteColors(paletteColors) {}

    // Any color.N key is taken here whatever its N; set checks N against the current mode's spots.
    static bool takes(const std::string& key) {
        return key == "mode" || key == "colors" || key == "speed" || key == "brightness" ||
               numberedKey(key, "color.").has_value();
    }

    void setMode(const Assignment& assignment) {
        // The value is matched as typed, since parseAssignment lowercases only the key.
        const auto mode = _options.modeNamed(assignment.value);
        if (mode == nullptr) {
            std::vector<std::string> names;
            for (const auto& offered : _options.modes()) names.push_back(offered->name());
            refuse(assignment, "not an offered lighting mode; allowed: " + joined(names));
        }
        // The new mode's name is stored first, then rectified against that mode, so colours, speed
        // and brightness that the new mode does not offer are corrected.
        _rgb = _rgb->copyWith({.mode = assignment.value})->rectified(*mode);
    }

    // Any key of `takes` but "mode".
    void set(const Assignment& assignment) {
        // Read once, before the change; set never changes the mode, so it stays right for every
        // check below.
        const RGBMode& mode = currentMode();
        if (assignment.key == "speed") {
            const auto speed = checkedChoice(assignment, mode.speeds(), "speed");
            _rgb = _rgb->copyWith({.speed = speed});
        } else if (assignment.key == "brightness") {
            const auto brightness = checkedChoice(assignment, mode.brightnesses(), "brightness");
            _rgb = _rgb->copyWith({.brightness = brightness});
        } else if (assignment.key == "colors") {
            const auto texts = split(assignment.value, ',');
            // Checked before the count so a mode without spots gets its own message.
            if (mode.colorSpots() == 0) refuse(assignment, "this lighting mode has no colours");
            // The list must name every spot at once. Example: a mode with 2 spots and
            // "colors=ff0000" is refused as taking "2 colours".
            if (static_cast<std::int64_t>(texts.size()) != mode.colorSpots()) {
                refuse(assignment, "lighting mode " + inQuotes(mode.name()) + " takes " +
                                       colorCount(mode.colorSpots()) + ", separated by \",\"");
            }
            std::vector<std::int64_t> colors;
            for (const auto& text : texts)
                colors.push_back(checkedColor(assignment, text, palette()));
            _rgb = _rgb->copyWith(
                {.colors = std::make_shared<const std::vector<std::int64_t>>(std::move(colors))});
        } else {
            // Only color.N keys reach this branch, as takes filters the rest, so the optional has
            // a value.
            const std::int64_t spot = *numberedKey(assignment.key, "color.");
            checkSpot(assignment, spot, mode.colorSpots());
            // Corrected values hold one colour per spot.
            std::vector<std::int64_t> colors = *_rgb->colors();
            // The index is in range: checkSpot allowed 1 to colorSpots and the corrected list
            // holds one colour per spot.
            colors[static_cast<std::size_t>(spot - 1)] =
                checkedColor(assignment, assignment.value, palette());
            _rgb = _rgb->copyWith(
                {.colors = std::make_shared<const std::vector<std::int64_t>>(std::move(colors))});
        }
    }

    // The current value after every change made so far; never null when the constructor's `rgb`
    // was not.
    const std::shared_ptr<const RGB>& result() const { return _rgb; }

    // Dereferences modeNamed; holds because the constructor's value is corrected and setMode
    // stores only offered names.
    const RGBMode& currentMode() const { return *_options.modeNamed(_rgb->mode()); }

private:
    // Null means any rrggbb is accepted; only the keyboard edit passes true.
    const std::vector<std::int64_t>* palette() const {
        return _paletteColors ? &_options.colors() : nullptr;
    }

    std::int64_t checkedChoice(const Assignment& assignment,
                               const std::vector<std::int64_t>& allowed, const std::string& what) {
        // An empty list means the mode has no such setting at all, so no number can pass.
        if (allowed.empty()) {
            refuse(assignment,
                   "lighting mode " + inQuotes(currentMode().name()) + " has no " + what);
        }
        const std::int64_t value = number(assignment);
        // The value must equal one of the list's exactly; the message lists them.
        if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
            refuse(assignment, "not allowed in lighting mode " + inQuotes(currentMode().name()) +
                                   "; allowed: " + valueList(allowed));
        }
        return value;
    }

    // Replaced by a new value after each change, never altered in place.
    std::shared_ptr<const RGB> _rgb;
    // A reference: the options object must outlive this edit; editMouse and editKeyboard keep
    // their options pointer for the whole call.
    const orrisk::PeripheralRGBOptions& _options;
    bool _paletteColors;
};

// Adds the mode, colors, speed and brightness rows. The allowed texts follow the configuration's
// mode as stored, not corrected; when that mode is not offered, the colors, speed and brightness
// rows say "none in this mode".
void addLightingRows(std::vector<SettingRow>& rows, const orrisk::PeripheralRGB& rgb,
                     const orrisk::PeripheralRGBOptions& options, bool paletteColors) {
    std::vector<std::string> names;
    for (const auto& mode : options.modes()) names.push_back(mode->name());
    rows.push_back({"mode", rgb.mode(), joined(names)});
    const auto mode = options.modeNamed(rgb.mode());
    const std::string notInMode = "none in this mode";
    const bool hasColors = mode != nullptr && mode->colorSpots() > 0;
    std::string allowedColors = notInMode;
    if (hasColors) {
        // Example: 2 spots with a non-empty palette and paletteColors gives "2 colours, each one
        // of ..."; otherwise "2 colours, any rrggbb".
        allowedColors = colorCount(mode->colorSpots()) + ", " +
                        (paletteColors && !options.colors().empty()
                             ? "each one of " + colorList(options.colors(), ", ")
                             : std::string("any rrggbb"));
    }
    rows.push_back(
        {"colors",
         rgb.colors() != nullptr && !rgb.colors()->empty() ? colorList(*rgb.colors(), ",") : kNone,
         allowedColors});
    // A row for speed or brightness: the value or "-", and the mode's list or "none in this mode"
    // when there is no mode or the list is empty.
    const auto choiceRow = [&](const std::string& key, std::optional<std::int64_t> value,
                               const std::vector<std::int64_t>* allowed) {
        rows.push_back({key, value ? std::to_string(*value) : kNone,
                        allowed != nullptr && !allowed->empty() ? valueList(*allowed) : notInMode});
    };
    choiceRow("speed", rgb.speed(), mode ? &mode->speeds() : nullptr);
    choiceRow("brightness", rgb.brightness(), mode ? &mode->brightnesses() : nullptr);
}

std::vector<std::string> lightingKeys(const orrisk::PeripheralRGB& rgb,
                                      const orrisk::PeripheralRGBOptions& options) {
    // The four plain keys come always; color.N keys only for the spots of the current mode, none
    // when the mode is not offered.
    std::vector<std::string> keys = {"mode", "colors", "speed", "brightness"};
    if (const auto mode = options.modeNamed(rgb.mode())) {
        for (std::int64_t spot = 1; spot <= mode->colorSpots(); ++spot) {
            keys.push_back("color." + std::to_string(spot));
        }
    }
    return keys;
}

// ---- mouse ----

std::string dpiRange(const orrisk::MouseDPIOptions& options) {
    // The highest step-aligned value not above max. Example: min 100, max 16050: 15950 / 100 * 100
    // = 15900, so the top is 16000.
    const std::int64_t top = options.min() + (options.max() - options.min()) / kDpiStep * kDpiStep;
    return std::to_string(options.min()) + " to " + std::to_string(top) + " in steps of " +
           std::to_string(kDpiStep);
}

// The values of the window's DPI sliders: min, min + 100, ... up to max.
std::int64_t checkedDpi(const Assignment& assignment, std::string_view text,
                        const orrisk::MouseDPIOptions& options) {
    const auto value = orrisk::parseDecimal(text);
    if (!value) refuse(assignment, inQuotes(text) + " is not a whole number");
    // The bounds are inclusive and the value must be a whole step from min. Example with min 100:
    // 800 passes, 850 leaves 50 and is refused.
    if (*value < options.min() || *value > options.max() ||
        (*value - options.min()) % kDpiStep != 0) {
        refuse(assignment,
               "DPI " + std::to_string(*value) + " is not allowed; allowed: " + dpiRange(options));
    }
    return *value;
}

// The whole stage list in the DPI text form, "rrggbb:dpi,...", read strictly.
std::vector<orrisk::DPIValue> checkedStages(const Assignment& assignment,
                                            const orrisk::MouseDPIOptions& options) {
    // Replaces the whole stage list. split gives at least one piece, so only too many stages is
    // refused here; an empty value fails the colour:dpi form below.
    const auto pieces = split(assignment.value, ',');
    if (static_cast<std::int64_t>(pieces.size()) > options.slots()) {
        refuse(assignment, "the mouse takes 1 to " + std::to_string(options.slots()) + " stages");
    }
    std::vector<orrisk::DPIValue> stages;
    for (const auto& piece : pieces) {
        const auto parts = split(piece, ':');
        if (parts.size() != 2) {
            refuse(assignment, "write each stage as colour:dpi, such as ff0000:800,00ff00:1600");
        }
        // Stage colours are always checked against the DPI palette, so any colour passes when the
        // palette is empty.
        const std::int64_t color = checkedColor(assignment, parts[0], &options.colors());
        stages.emplace_back(color, checkedDpi(assignment, parts[1], options));
    }
    return stages;
}

std::shared_ptr<const orrisk::Configuration> editMouse(const orrisk::Mouse& mouse,
                                                       const std::vector<Assignment>& assignments) {
    // Kept alive for the whole call, since `lighting` holds a reference into it.
    const auto options = mouse.configurationOptions();
    // Corrected first, as the manager will: its lighting mode is then an offered one.
    const auto base = std::static_pointer_cast<const orrisk::MouseConfiguration>(
        mouse.configuration()->rectified(*options));
    // false: mouse lighting colours are any rrggbb, not taken from the palette.
    LightingEdit<orrisk::MouseRGB> lighting(base->rgb(), *options->rgb(), false);
    std::int64_t pr = base->pr();
    std::vector<orrisk::DPIValue> stages = base->dpi()->values();

    // First pass: mode and dpi apply before everything else, whatever their place on the command
    // line, so lighting values meet the new mode and dpi.N meets the new stage list. Example:
    // "dpi.3=800 dpi=ff0000:400,00ff00:800" refuses dpi.3, as only two stages remain. A repeated
    // dpi keeps the last.
    for (const auto& assignment : assignments) {
        if (assignment.key == "mode") lighting.setMode(assignment);
        if (assignment.key == "dpi") stages = checkedStages(assignment, *options->dpi());
    }
    // Captures `stages` by reference, so it sees the list the first pass left; turns the 1-based
    // stage into an index.
    const auto checkedStage = [&](const Assignment& assignment, std::int64_t stage) {
        if (stage < 1 || stage > static_cast<std::int64_t>(stages.size())) {
            refuse(assignment, "the mouse has " + std::to_string(stages.size()) +
                                   " DPI stages (dpi.1 to dpi." + std::to_string(stages.size()) +
                                   ")");
        }
        return static_cast<std::size_t>(stage - 1);
    };
    for (const auto& assignment : assignments) {
        const std::string& key = assignment.key;
        // Already applied in the first pass.
        if (key == "mode" || key == "dpi") continue;
        if (key == "pr") {
            const std::int64_t rate = number(assignment);
            const auto& prs = options->prs();
            if (std::find(prs.begin(), prs.end(), rate) == prs.end()) {
                refuse(assignment, "polling rate not allowed; allowed: " + valueList(prs));
            }
            pr = rate;
        } else if (const auto stage = numberedKey(key, "dpi.")) {
            const auto index = checkedStage(assignment, *stage);
            // Keeps the stage's colour, replaces only its DPI.
            stages[index] = orrisk::DPIValue(
                stages[index].color(), checkedDpi(assignment, assignment.value, *options->dpi()));
        } else if (const auto colored = numberedKey(key, "dpi.", ".color")) {
            const auto index = checkedStage(assignment, *colored);
            stages[index] = orrisk::DPIValue(
                checkedColor(assignment, assignment.value, &options->dpi()->colors()),
                stages[index].value());
        } else if (LightingEdit<orrisk::MouseRGB>::takes(key)) {
            lighting.set(assignment);
        } else {
            // Any unknown key refuses the whole edit, so nothing is returned half-changed.
            refuse(assignment,
                   "not a mouse setting; the settings are pr, dpi, dpi.N, "
                   "dpi.N.color, mode, colors, color.N, speed, brightness");
        }
    }
    // Built from the corrected base, so fields no assignment named keep their corrected values.
    return base->copyWith({.rgb = lighting.result(),
                           .pr = pr,
                           .dpi = std::make_shared<const orrisk::MouseDPI>(std::move(stages))});
}

// ---- keyboard ----

std::shared_ptr<const orrisk::Configuration> editKeyboard(
    const orrisk::Keyboard& keyboard, const std::vector<Assignment>& assignments) {
    const auto options = keyboard.configurationOptions();
    const auto base = std::static_pointer_cast<const orrisk::KeyboardConfiguration>(
        keyboard.configuration()->rectified(*options));
    // The window offers a keyboard's colours from its palette.
    LightingEdit<orrisk::KeyboardRGB> lighting(base->rgb(), *options->rgb(), true);
    // Mode first, for the same reason as in editMouse.
    for (const auto& assignment : assignments) {
        if (assignment.key == "mode") lighting.setMode(assignment);
    }
    for (const auto& assignment : assignments) {
        if (assignment.key == "mode") continue;
        if (!LightingEdit<orrisk::KeyboardRGB>::takes(assignment.key)) {
            refuse(assignment,
                   "not a keyboard setting; the settings are mode, colors, color.N, "
                   "speed, brightness");
        }
        lighting.set(assignment);
    }
    // A new keyboard configuration made from the edited lighting alone.
    return std::make_shared<const orrisk::KeyboardConfiguration>(lighting.result());
}

// ---- headset ----

const std::vector<std::string> kHeadsetVolumes = {"volume", "left_channel_volume",
                                                  "right_channel_volume", "mic_volume"};

// Case is ignored through lowerCase; true, yes, 1, false, no and 0 are also taken though the
// message names only on and off.
bool checkedSwitch(const Assignment& assignment) {
    const std::string value = lowerCase(assignment.value);
    if (value == "on" || value == "true" || value == "yes" || value == "1") return true;
    if (value == "off" || value == "false" || value == "no" || value == "0") return false;
    refuse(assignment, "allowed: on, off");
}

// One pass in command-line order: the configuration is not corrected first, and a repeated key
// keeps the last value.
std::shared_ptr<const orrisk::Configuration> editHeadset(
    const orrisk::Headset& headset, const std::vector<Assignment>& assignments) {
    const auto options = headset.configurationOptions();
    const auto base = headset.configuration();
    auto speaker = base->speaker();
    auto mic = base->mic();
    for (const auto& assignment : assignments) {
        const std::string& key = assignment.key;
        if (key == "mute") {
            speaker = speaker->copyWith({.mute = checkedSwitch(assignment)});
        } else if (key == "mic_mute") {
            mic = mic->copyWith({.mute = checkedSwitch(assignment)});
        } else if (std::find(kHeadsetVolumes.begin(), kHeadsetVolumes.end(), key) !=
                   kHeadsetVolumes.end()) {
            // The window's sliders take their range from the setting of the same key.
            const auto setting = (*options)[key];
            // The headset's options have no setting under this key.
            if (setting == nullptr) refuse(assignment, "the headset does not offer this setting");
            const std::int64_t volume = number(assignment);
            // Both bounds are inclusive.
            if (volume < setting->min() || volume > setting->max()) {
                refuse(assignment, "not allowed; allowed: " + std::to_string(setting->min()) +
                                       " to " + std::to_string(setting->max()));
            }
            // Only one of these four tests matches, as the key is one of kHeadsetVolumes.
            if (key == "volume") speaker = speaker->copyWith({.volume = volume});
            if (key == "left_channel_volume") {
                speaker = speaker->copyWith({.leftChannelVolume = volume});
            }
            if (key == "right_channel_volume") {
                speaker = speaker->copyWith({.rightChannelVolume = volume});
            }
            if (key == "mic_volume") mic = mic->copyWith({.volume = volume});
        } else {
            refuse(assignment,
                   "not a headset setting; the settings are volume, "
                   "left_channel_volume, right_channel_volume, mute, mic_volume, "
                   "mic_mute");
        }
    }
    // Speaker and mic replace the base's; its other fields are kept.
    return base->copyWith({.speaker = speaker, .mic = mic});
}

std::string volumeRange(const orrisk::HeadsetConfigurationOptions& options,
                        const std::string& key) {
    const auto setting = options[key];
    // Shown in the allowed column when the headset has no setting under the key.
    if (setting == nullptr) return "not offered";
    return std::to_string(setting->min()) + " to " + std::to_string(setting->max());
}

std::string onOff(bool value) {
    return value ? "on" : "off";
}

}  // namespace

// Splits at the first "=", so the value may itself hold "=". The key is lowercased, "-" becomes
// "_", and three aliases are mapped. Example: "Polling-Rate=1000" gives key "pr"; the value keeps
// its case. An empty value passes here and fails the key's own check.
Assignment parseAssignment(const std::string& text) {
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0) {
        throw UsageError(inQuotes(text) + " is not a setting; write KEY=VALUE, such as dpi.2=1600");
    }
    std::string key = lowerCase(text.substr(0, equals));
    std::replace(key.begin(), key.end(), '-', '_');
    if (key == "polling_rate") key = "pr";
    if (key == "left") key = "left_channel_volume";
    if (key == "right") key = "right_channel_volume";
    return {key, text.substr(equals + 1)};
}

std::shared_ptr<const orrisk::Configuration> editedConfiguration(
    const orrisk::Peripheral& peripheral, const std::vector<Assignment>& assignments) {
    // Tried in the order mouse, keyboard, headset; any other kind is refused below.
    if (const auto* mouse = dynamic_cast<const orrisk::Mouse*>(&peripheral)) {
        return editMouse(*mouse, assignments);
    }
    if (const auto* keyboard = dynamic_cast<const orrisk::Keyboard*>(&peripheral)) {
        return editKeyboard(*keyboard, assignments);
    }
    if (const auto* headset = dynamic_cast<const orrisk::Headset*>(&peripheral)) {
        return editHeadset(*headset, assignments);
    }
    throw CommandError(describeDevice(peripheral) + " is of a kind that cannot be set");
}

std::vector<SettingRow> settingRows(const orrisk::Peripheral& peripheral) {
    std::vector<SettingRow> rows;
    if (const auto* mouse = dynamic_cast<const orrisk::Mouse*>(&peripheral)) {
        // Shown as stored, not corrected against the options.
        const auto configuration = mouse->configuration();
        const auto options = mouse->configurationOptions();
        rows.push_back({"pr", std::to_string(configuration->pr()), valueList(options->prs())});
        const auto& dpiOptions = *options->dpi();
        const auto& stages = configuration->dpi()->values();
        for (std::size_t i = 0; i < stages.size(); ++i) {
            const std::string key = "dpi." + std::to_string(i + 1);
            // The range and palette appear only on the first stage's rows, as every stage shares
            // the same options.
            const bool first = i == 0;
            rows.push_back(
                {key, std::to_string(stages[i].value()), first ? dpiRange(dpiOptions) : ""});
            rows.push_back({key + ".color", orrisk::intColorToHex(stages[i].color()),
                            !first                        ? ""
                            : dpiOptions.colors().empty() ? "any rrggbb"
                                                          : colorList(dpiOptions.colors(), ", ")});
        }
        addLightingRows(rows, *configuration->rgb(), *options->rgb(), false);
    } else if (const auto* keyboard = dynamic_cast<const orrisk::Keyboard*>(&peripheral)) {
        addLightingRows(rows, *keyboard->configuration()->rgb(),
                        *keyboard->configurationOptions()->rgb(), true);
    } else if (const auto* headset = dynamic_cast<const orrisk::Headset*>(&peripheral)) {
        const auto configuration = headset->configuration();
        const auto options = headset->configurationOptions();
        const auto& speaker = *configuration->speaker();
        const auto& mic = *configuration->mic();
        rows.push_back(
            {"volume", std::to_string(speaker.volume()), volumeRange(*options, "volume")});
        rows.push_back({"left_channel_volume", std::to_string(speaker.leftChannelVolume()),
                        volumeRange(*options, "left_channel_volume")});
        rows.push_back({"right_channel_volume", std::to_string(speaker.rightChannelVolume()),
                        volumeRange(*options, "right_channel_volume")});
        rows.push_back({"mute", onOff(speaker.mute()), "on, off"});
        rows.push_back(
            {"mic_volume", std::to_string(mic.volume()), volumeRange(*options, "mic_volume")});
        rows.push_back({"mic_mute", onOff(mic.mute()), "on, off"});
    }
    // Empty for a peripheral that is none of the three kinds.
    return rows;
}

std::vector<std::vector<std::string>> lightingModeRows(const orrisk::Peripheral& peripheral) {
    std::shared_ptr<const orrisk::PeripheralRGBOptions> options;
    if (const auto* mouse = dynamic_cast<const orrisk::Mouse*>(&peripheral)) {
        options = mouse->configurationOptions()->rgb();
    } else if (const auto* keyboard = dynamic_cast<const orrisk::Keyboard*>(&peripheral)) {
        options = keyboard->configurationOptions()->rgb();
    }
    std::vector<std::vector<std::string>> rows;
    // A headset or other kind has no lighting options, so no rows.
    if (options == nullptr) return rows;
    for (const auto& mode : options->modes()) rows.push_back({mode->name(), modeOffer(*mode)});
    return rows;
}

std::vector<std::int64_t> lightingPalette(const orrisk::Peripheral& peripheral) {
    if (const auto* mouse = dynamic_cast<const orrisk::Mouse*>(&peripheral)) {
        return mouse->configurationOptions()->rgb()->colors();
    }
    if (const auto* keyboard = dynamic_cast<const orrisk::Keyboard*>(&peripheral)) {
        return keyboard->configurationOptions()->rgb()->colors();
    }
    return {};
}

// pr values only for a mouse, mode names for a mouse or keyboard, and on and off for the mute keys
// of any other peripheral.
std::vector<std::string> settingValues(const orrisk::Peripheral& peripheral,
                                       const std::string& key) {
    std::vector<std::string> values;
    std::shared_ptr<const orrisk::PeripheralRGBOptions> lighting;
    if (const auto* mouse = dynamic_cast<const orrisk::Mouse*>(&peripheral)) {
        if (key == "pr") {
            for (const auto rate : mouse->configurationOptions()->prs()) {
                values.push_back(std::to_string(rate));
            }
        }
        lighting = mouse->configurationOptions()->rgb();
    } else if (const auto* keyboard = dynamic_cast<const orrisk::Keyboard*>(&peripheral)) {
        lighting = keyboard->configurationOptions()->rgb();
    } else if (key == "mute" || key == "mic_mute") {
        values = {"on", "off"};
    }
    if (lighting != nullptr && key == "mode") {
        for (const auto& mode : lighting->modes()) values.push_back(mode->name());
    }
    return values;
}

// Any peripheral that is neither mouse nor keyboard gets the headset keys.
std::vector<std::string> settingKeys(const orrisk::Peripheral& peripheral) {
    if (const auto* mouse = dynamic_cast<const orrisk::Mouse*>(&peripheral)) {
        std::vector<std::string> keys = {"pr", "dpi"};
        // Stage keys follow the stored stage count, not a count a dpi= assignment would set.
        const auto stages = mouse->configuration()->dpi()->values().size();
        for (std::size_t stage = 1; stage <= stages; ++stage) {
            keys.push_back("dpi." + std::to_string(stage));
            keys.push_back("dpi." + std::to_string(stage) + ".color");
        }
        const auto lighting =
            lightingKeys(*mouse->configuration()->rgb(), *mouse->configurationOptions()->rgb());
        keys.insert(keys.end(), lighting.begin(), lighting.end());
        return keys;
    }
    if (const auto* keyboard = dynamic_cast<const orrisk::Keyboard*>(&peripheral)) {
        return lightingKeys(*keyboard->configuration()->rgb(),
                            *keyboard->configurationOptions()->rgb());
    }
    std::vector<std::string> keys = kHeadsetVolumes;
    keys.push_back("mute");
    keys.push_back("mic_mute");
    return keys;
}

// Empty text for a peripheral of another kind.
std::string settingsSummary(const orrisk::Peripheral& peripheral) {
    if (const auto* mouse = dynamic_cast<const orrisk::Mouse*>(&peripheral)) {
        const auto configuration = mouse->configuration();
        std::vector<std::string> stages;
        for (const auto& stage : configuration->dpi()->values()) {
            stages.push_back(std::to_string(stage.value()));
        }
        return std::to_string(configuration->pr()) + " Hz; DPI " + joined(stages, " ") + "; " +
               lightingSummary(*configuration->rgb());
    }
    if (const auto* keyboard = dynamic_cast<const orrisk::Keyboard*>(&peripheral)) {
        return lightingSummary(*keyboard->configuration()->rgb());
    }
    if (const auto* headset = dynamic_cast<const orrisk::Headset*>(&peripheral)) {
        const auto configuration = headset->configuration();
        const auto& speaker = *configuration->speaker();
        const auto& mic = *configuration->mic();
        return "volume " + std::to_string(speaker.volume()) + " (left " +
               std::to_string(speaker.leftChannelVolume()) + ", right " +
               std::to_string(speaker.rightChannelVolume()) + ")" +
               (speaker.mute() ? " muted" : "") + "; mic " + std::to_string(mic.volume()) +
               (mic.mute() ? " muted" : "");
    }
    return "";
}

}  // namespace veltrimctl
