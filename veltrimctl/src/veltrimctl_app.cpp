/*
 * Parses one veltrimctl command line with CLI11, turns the chosen subcommand into a deferred task,
 * and runs that task on a real-time scheduler against the device library, mapping every outcome to
 * exit code 0, 1 or 2. Each subcommand's callback only stores a closure in `command`, and the
 * closures read the shared option variables by reference. So nothing runs until parsing has
 * finished and the `set` assignments and `create` priority and name have been checked. Reports go
 * through WatchedBuffer so that `fail` can add a JSON error document only where no report was
 * written. WriteFailures collects errors of unawaited device writes, and ReloadRunningWindow tells
 * a running window to reload after any changing command, even one that failed part-way.
 */
#include "veltrimctl_app.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "application/app_state.h"
#include "application/peripherals_manager.h"
#include "application/program_settings.h"
#include "application/program_paths.h"
#include "command_error.h"
#include "commands.h"
#include "interrupt.h"
#include "platform/instance_channel.h"
#include "domain/peripherals/decimal_text.h"
#include "real_time_scheduler.h"
#include "text.h"
#include "utils/async/task.h"
#include "utils/errors.h"
#include "utils/limits.h"
#include "watch.h"

#ifndef VELTRIM_VERSION_TEXT
// Used in the --version text when the build defines no version.
#define VELTRIM_VERSION_TEXT "unknown"
#endif

namespace veltrimctl {

namespace {

const char* const kDescription =
    "veltrimctl: the devices and profiles of Veltrim from a terminal and from scripts.\n"
    "It uses the device library beside it, as the Veltrim window does.";

// Shown under the top-level help only; each subcommand sets its own footer.
const char* const kFooter =
    "DEVICE is a number from \"veltrimctl list\", an id such as 258a:4401, a name or a unique "
    "part\n"
    "of one (any case), or a kind (mouse, keyboard, headset) when only one device is of that "
    "kind.\n"
    "PROFILE is a profile's id or its name.\n"
    "Exit codes: 0 done, 1 failed (the reason on standard error), 2 bad command line.\n"
    "Run \"veltrimctl COMMAND --help\" for a command's options.";

const char* const kSetFooter =
    "Settings (\"veltrimctl get DEVICE\" shows each one's value and what is allowed):\n"
    "  mouse     pr=1000  dpi=ff0000:400,00ff00:800  dpi.N=1600  dpi.N.color=00ff00\n"
    "            mode=wave  colors=ff0000,0000ff  color.N=ff8000  speed=3  brightness=5\n"
    "  keyboard  mode  colors  color.N  speed  brightness\n"
    "  headset   volume=40  left_channel_volume  right_channel_volume  mute=on|off\n"
    "            mic_volume  mic_mute=on|off\n"
    "Stages and colour spots count from 1. A mode change comes first, and its colours, speed\n"
    "and brightness are corrected as the window corrects them.\n"
    "The change is recorded in the profile the window selects at start (the first unlocked one\n"
    "by priority, marked * by \"veltrimctl profiles\"), or in --profile; never in a locked one.\n"
    "Examples:\n"
    "  veltrimctl set mouse dpi.2=1600\n"
    "  veltrimctl set \"Ember Chorus\" volume=40 mic_mute=on";

// In every command's help.
const char* const kExitCodes =
    "Exit codes: 0 done, 1 failed (the reason on standard error), 2 bad command line.";

const char* const kImportFooter =
    "Every profile of the file is checked before any is stored; a damaged file changes nothing.\n"
    "A profile whose id is taken gets the next free id (or, with --replace, replaces the stored\n"
    "one); a taken name gets a \" (2)\" suffix; locked profiles are never imported or replaced.";

// Standard output that notes whether anything was written, so that a failure adds its JSON
// error document only where no report came before it. Write errors reach the stream's state.
class WatchedBuffer : public std::streambuf {
public:
    // Only forwards to `target`, which must outlive this buffer; here it is `out`'s own buffer, so
    // bytes reach `out` unchanged.
    explicit WatchedBuffer(std::streambuf* target) : _target(target) {}

    bool written() const { return _written; }

protected:
    // No put area is ever set up, so every single character arrives here or through xsputn. An EOF
    // argument is a flush request: it gets a non-EOF answer and marks nothing written.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        _written = true;
        return _target->sputc(traits_type::to_char_type(c));
    }
    // Marks written only for a non-empty write. The target's count is returned as it is, so a
    // short write sets badbit on the wrapping stream.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        if (count > 0) _written = true;
        return _target->sputn(text, count);
    }
    // Flushing the wrapping stream flushes the target, so std::flush and the final flush reach the
    // real output.
    int sync() override { return _target->pubsync(); }

private:
    std::streambuf* _target;
    bool _written = false;
};

// The priority of "create --priority": a whole number within the range the device library
// takes, never clamped. UsageError naming the range otherwise.
std::int64_t parsePriority(const std::string& text) {
    const std::string range = std::to_string(orrisk::limits::kMinPriority) + " to " +
                              std::to_string(orrisk::limits::kMaxPriority);
    const auto value = orrisk::parseDecimal(text);
    // parseDecimal rejects both non-numbers and values that overflow, and the text alone tells
    // them apart: "12x" or "-" gives "not a whole number", while "99999999999999999999" gives
    // "outside the allowed range".
    if (!value) {
        // Digits that overflow 64 bits are a number all the same, only far out of range.
        const std::string_view magnitude =
            std::string_view(text).substr(!text.empty() && (text[0] == '-' || text[0] == '+'));
        // The substr above drops one leading sign, because the bool converts to 0 or 1. The rest
        // counts as digits only if it is non-empty and nothing but 0-9, so "+" alone is not a
        // number.
        const bool digits = !magnitude.empty() &&
                            magnitude.find_first_not_of("0123456789") == std::string_view::npos;
        throw UsageError("--priority " + inQuotes(text) + ": " +
                         (digits ? "outside the allowed range " + range
                                 : "not a whole number; allowed: " + range));
    }
    // A value that parses but lies outside the library's range is rejected by checkPriority. Its
    // RangeError text is rethrown as a UsageError, so the exit code is 2, not 1.
    try {
        orrisk::limits::checkPriority(*value);
    } catch (const orrisk::RangeError& error) {
        throw UsageError(std::string("--priority: ") + error.what());
    }
    return *value;
}

// The failure as text on standard error and, with --json, as {"error": ...} on standard output
// when nothing else was written there.
int fail(int exitCode, const std::string& label, const std::string& message, bool json,
         std::ostream& out, const WatchedBuffer& watched, std::ostream& err) {
    // The message always goes to `err`, passed through `visible` so that control characters and
    // reordering marks in it are shown as escapes.
    err << label << ": " << visible(message) << '\n';
    // The JSON document is added only if --json was asked, no report byte went through `watched`,
    // and `out` is still good, so a partly written report is never followed by a second document.
    // Invalid UTF-8 in the message is replaced instead of making dump throw.
    if (json && !watched.written() && out) {
        out << nlohmann::ordered_json{{"error", message}}.dump(
                   2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
            << '\n'
            << std::flush;
    }
    // Returned so that callers can write `return fail(...)`.
    return exitCode;
}

// Help with a usage line of our own, where CLI11 would describe the arguments wrongly.
class UsageFormatter : public CLI::Formatter {
public:
    explicit UsageFormatter(std::string usage) : _usage(std::move(usage)) {}
    // CLI11 asks this for the usage line; both arguments are ignored and the fixed text is
    // returned.
    std::string make_usage(const CLI::App*, std::string) const override {
        return "Usage: " + _usage + "\n";
    }

private:
    std::string _usage;
};

// Only the top-level subcommand is named: `veltrimctl rule add` is labelled "veltrimctl rule".
// Before any subcommand is chosen, the label is just "veltrimctl".
std::string commandLabel(const CLI::App& app) {
    const auto chosen = app.get_subcommands();
    return chosen.empty() ? "veltrimctl" : "veltrimctl " + chosen.front()->get_name();
}

// Failures of writes that nobody waits for (a profile's devices) are reported here and make the
// exit code 1.
class WriteFailures {
public:
    // Installs a reporter for errors of tasks that nobody awaits and keeps the reporter it
    // replaced. The destructor puts that one back, so this reporter is active only while the
    // object lives.
    explicit WriteFailures(std::ostream& err, std::string label)
        : _err(err), _label(std::move(label)) {
        _previous = orrisk::setTaskErrorReporter([this](std::exception_ptr error) {
            _failed = true;
            try {
                // Rethrowing is the only way to read an exception_ptr. A std::exception gives a
                // message, and anything else gets only the bare line.
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                _err << _label << ": a device write failed: " << visible(e.what()) << '\n';
            } catch (...) {
                _err << _label << ": a device write failed\n";
            }
        });
    }
    ~WriteFailures() { orrisk::setTaskErrorReporter(std::move(_previous)); }
    // Copies are deleted because the installed reporter captures this object's address.
    WriteFailures(const WriteFailures&) = delete;
    WriteFailures& operator=(const WriteFailures&) = delete;

    bool failed() const { return _failed; }

private:
    std::ostream& _err;
    std::string _label;
    orrisk::TaskErrorReporter _previous;
    bool _failed = false;
};

}  // namespace

// A running Veltrim window shows what was changed here: it is told to read everything again.
// Without one, nothing happens.
class ReloadRunningWindow {
public:
    // `changes` is true for commands that may write profiles, devices or rules; for the others the
    // destructor does nothing.
    explicit ReloadRunningWindow(bool changes) : _changes(changes) {}
    ~ReloadRunningWindow() {
        if (!_changes) return;
        // Everything is swallowed because this runs in a destructor, possibly while a command's
        // failure is unwinding, where a throw would end the program.
        try {
            veltrim::sendInstanceMessage(veltrim::instanceAddress(), veltrim::kReloadMessage,
                                         std::chrono::milliseconds(500));
        } catch (...) {
            // The change is made; a window that cannot be told shows it at its next reload.
        }
    }
    ReloadRunningWindow(const ReloadRunningWindow&) = delete;
    ReloadRunningWindow& operator=(const ReloadRunningWindow&) = delete;

private:
    bool _changes;
};

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    CLI::App app{kDescription, "veltrimctl"};
    app.set_version_flag("--version", std::string("veltrimctl ") + VELTRIM_VERSION_TEXT);
    // Exactly one subcommand: with none, parse throws and the handler below writes its own
    // message.
    app.require_subcommand(1);
    app.footer(kFooter);

    // Every option of every subcommand writes into these shared variables. Only one subcommand is
    // chosen per run, so `device`, `profile` and `words` are reused across them.
    bool json = false;
    std::string device;
    std::string profile;
    std::vector<std::string> words;
    std::optional<std::string> recordIn;
    std::optional<std::string> priorityText;
    std::optional<std::int64_t> priority;
    bool replace = false;
    // Set by the chosen subcommand's callback during parse and called once afterwards. It stays
    // empty for `watch`, which has no callback and is run separately.
    std::function<orrisk::Task<void>(Output)> command;

    const auto addJson = [&](CLI::App* sub) {
        sub->add_flag("--json", json, "Print one JSON document instead of text");
    };

    auto* list = app.add_subcommand("list", "List the connected devices with their settings");
    addJson(list);
    list->footer(kExitCodes);
    // Callbacks run during parse and only store the command, so nothing touches the device library
    // until parsing and the checks after it have succeeded.
    list->callback([&] { command = [](Output o) { return listDevices(o); }; });

    auto* get = app.add_subcommand("get", "Show a device's settings and what it allows");
    get->add_option("DEVICE", device, "The device")->required();
    addJson(get);
    get->footer(
        "With --json: the device with the configuration and the options in the model's own\n"
        "JSON forms, every colour as \"rrggbb\".\n" +
        std::string(kExitCodes));
    get->callback([&] { command = [&](Output o) { return getDevice(o, device); }; });

    auto* set =
        app.add_subcommand("set", "Change a device's settings and record them in a profile");
    set->add_option("DEVICE", device, "The device")->required();
    set->add_option("KEY=VALUE", words, "The settings to change")->required();
    set->add_option("--profile", recordIn, "Record the change in this profile");
    addJson(set);
    set->footer(std::string(kSetFooter) + "\n" + kExitCodes);
    // Filled from `words` after parse. The `set` closure holds a reference to it, so it sees the
    // parsed list when it runs.
    std::vector<Assignment> assignments;
    set->callback(
        [&] { command = [&](Output o) { return setDevice(o, device, assignments, recordIn); }; });

    auto* profiles = app.add_subcommand("profiles", "List the profiles by priority");
    addJson(profiles);
    profiles->footer(kExitCodes);
    profiles->callback([&] { command = [](Output o) { return listProfiles(o); }; });

    auto* create =
        app.add_subcommand("create", "Make a profile of the connected devices' current settings");
    create->add_option("NAME", profile, "The new profile's name")->required();
    // Read as text and checked by parsePriority: CLI11 takes "" without a complaint.
    create
        ->add_option("--priority", priorityText,
                     "Its priority, " + std::to_string(orrisk::limits::kMinPriority) + " to " +
                         std::to_string(orrisk::limits::kMaxPriority) +
                         " (default: one above the highest; lower comes first)")
        ->type_name("N");
    addJson(create);
    create->footer("The name has at most " + std::to_string(orrisk::limits::kMaxProfileNameLength) +
                   " characters.\n" + kExitCodes);
    create->callback(
        [&] { command = [&](Output o) { return createProfile(o, profile, priority); }; });

    auto* apply = app.add_subcommand("apply", "Set the connected devices to a profile's settings");
    apply->add_option("PROFILE", profile, "The profile")->required();
    addJson(apply);
    apply->footer(kExitCodes);
    apply->callback([&] { command = [&](Output o) { return applyProfile(o, profile); }; });

    auto* remove = app.add_subcommand("delete", "Delete a profile (not the locked default)");
    remove->add_option("PROFILE", profile, "The profile")->required();
    addJson(remove);
    remove->footer(kExitCodes);
    remove->callback([&] { command = [&](Output o) { return deleteProfile(o, profile); }; });

    auto* exportCommand = app.add_subcommand("export", "Write profiles to a profile file");
    // CLI11 cannot leave the last word to a positional after a list, so the list takes both.
    exportCommand
        ->add_option("FILE", words,
                     "The profiles (default: all but the locked ones), then the file (- for "
                     "standard output)")
        ->required();
    exportCommand->formatter(
        std::make_shared<UsageFormatter>("veltrimctl export [OPTIONS] [PROFILE...] FILE"));
    addJson(exportCommand);
    exportCommand->footer(
        "A regular file is replaced whole, never half written (through a symbolic link, the file\n"
        "it points to); a device, FIFO or socket is written to as it is; a directory is "
        "refused.\n" +
        std::string(kExitCodes));
    exportCommand->callback([&] {
        // The option is required, so at least one word exists and `end() - 1` is valid. For
        // example, "export a b out.json" gives profiles a and b and the file out.json, while a
        // lone word is the file with no profiles chosen.
        std::vector<std::string> chosen(words.begin(), words.end() - 1);
        std::string file = words.back();
        // Captured by value, unlike the other closures, because `chosen` and `file` are locals of
        // this callback.
        command = [chosen, file](Output o) { return exportProfiles(o, chosen, file); };
    });

    auto* importCommand = app.add_subcommand("import", "Store the profiles of a profile file");
    // The file name reuses `profile`, since the two never appear in one command.
    importCommand->add_option("FILE", profile, "The file (- for standard input)")->required();
    importCommand->add_flag("--replace", replace, "Replace stored profiles that have the same id");
    addJson(importCommand);
    importCommand->footer(std::string(kImportFooter) + "\n" + kExitCodes);
    importCommand->callback(
        [&] { command = [&](Output o) { return importProfiles(o, profile, replace); }; });

    auto* watch = app.add_subcommand(
        "watch", "Report devices that arrive and go (and restore their settings) until Ctrl+C");
    WatchOptions watchOptions;
    watch->add_flag("--apply", watchOptions.apply,
                    "Restore the profile's settings on devices that come back, as the window "
                    "does (not while the window runs)");
    // NonNegativeNumber keeps negatives out; 0 is accepted.
    watch->add_option("--count", watchOptions.count, "End after N reported events")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);
    addJson(watch);
    watch->footer(
        "One line per device that arrives or goes and, with --apply, per restore's result;\n"
        "with --json one JSON object a line. The first line (\"watching\") tells that the\n"
        "devices are known. Devices are listed every 5 s (VELTRIM_DEVICE_POLL_MS).\n"
        "Without --apply nothing is written: the Veltrim window restores the settings itself,\n"
        "and two programs restoring the same device would write over each other.\n" +
        std::string(kExitCodes));

    auto* rule = app.add_subcommand("rule", "The programs that switch to a profile when in front");
    // `rule` alone, without add, remove or list, is a parse error.
    rule->require_subcommand(1);
    rule->footer(
        "PROGRAM is a full path (a program there), a file name such as game.exe (that program in\n"
        "any folder; any case on Windows), or a folder (every program under it, such as a game's\n"
        "launcher and the game it starts); --kind chooses where the word alone would not.\n"
        "A program that stays in front for half a second switches to the profile; with several,\n"
        "the lowest priority number wins; a program no profile follows brings back the one\n"
        "chosen by hand. The rules are kept in the program settings, by profile.\n" +
        std::string(kExitCodes));
    std::string program;
    std::optional<std::string> ruleKindText;
    std::optional<std::string> ruleProfileFilter;
    // Gives add and remove the same PROFILE, PROGRAM and --kind options, bound to the same
    // variables.
    const auto addRuleArguments = [&](CLI::App* sub) {
        sub->add_option("PROFILE", profile, "The profile")->required();
        sub->add_option("PROGRAM", program, "A path, a file name or a folder")->required();
        sub->add_option("--kind", ruleKindText, "How PROGRAM is taken: path, name or folder")
            ->type_name("KIND");
        addJson(sub);
        sub->footer(kExitCodes);
    };
    auto* ruleAdd = rule->add_subcommand("add", "Switch to PROFILE when PROGRAM is in front");
    addRuleArguments(ruleAdd);
    ruleAdd->callback([&] {
        command = [&](Output o) { return addRule(o, profile, program, ruleKindText); };
    });
    auto* ruleRemove = rule->add_subcommand("remove", "Stop switching to PROFILE for PROGRAM");
    addRuleArguments(ruleRemove);
    ruleRemove->callback([&] {
        command = [&](Output o) { return removeRule(o, profile, program, ruleKindText); };
    });
    auto* ruleList = rule->add_subcommand("list", "The programs each profile follows");
    ruleList->add_option("PROFILE", ruleProfileFilter, "Only this profile's");
    addJson(ruleList);
    ruleList->footer(kExitCodes);
    ruleList->callback(
        [&] { command = [&](Output o) { return listRules(o, ruleProfileFilter); }; });

    // For the bash completion: words to offer, one a line.
    auto* complete = app.add_subcommand("__complete", "");
    // An empty group hides the command from help and also keeps it out of the command list printed
    // for an unknown command.
    complete->group("");
    std::string completeWhat;
    std::optional<std::string> completeDevice;
    std::optional<std::string> completeKey;
    complete->add_option("WHAT", completeWhat)->required();
    complete->add_option("DEVICE", completeDevice);
    complete->add_option("KEY", completeKey);
    complete->callback([&] {
        command = [&](Output o) {
            return completionWords(o.out, completeWhat, completeDevice, completeKey);
        };
    });

    // Every report goes through this, so that a failure knows whether one was written.
    WatchedBuffer watched(out.rdbuf());
    // Commands and `fail` write only through `watchedOut`, which is what keeps `watched.written()`
    // accurate.
    std::ostream watchedOut(&watched);
    // Whether a failure also goes to standard output as JSON: known for sure once parsed.
    const auto jsonAsked = [&] {
        // After a parse error, `json` may still be false because parsing stopped before the flag,
        // so the raw arguments are searched too. An exact "--json" word anywhere counts.
        return json || std::find(arguments.begin(), arguments.end(), "--json") != arguments.end();
    };

    std::vector<const char*> argv;
    // The pointers stay valid through parse because `arguments` outlives this call. argv[0] is the
    // program name, which CLI11 skips.
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::Success& success) {
        // --help and --version end parse with CLI::Success; app.exit prints their text and returns
        // 0.
        return app.exit(success, out, err);
    } catch (const CLI::ParseError& error) {
        // CLI11 would only say that a command is required.
        if (app.get_subcommands().empty() &&
            (arguments.size() < 2 || arguments[1].rfind("-", 0) != 0)) {
            std::vector<std::string> names;
            for (const auto* sub : app.get_subcommands({})) {
                if (!sub->get_group().empty()) names.push_back(sub->get_name());
            }
            const std::string problem =
                (arguments.size() < 2 ? std::string("a command is required")
                                      : "unknown command \"" + arguments[1] + "\"") +
                "; the commands are " + joined(names);
            fail(2, "veltrimctl", problem, jsonAsked(), watchedOut, watched, err);
            err << "Run \"veltrimctl --help\" for usage.\n";
            return 2;
        }
        // Other parse errors name the subcommand reached, so "veltrimctl get" without DEVICE is
        // labelled "veltrimctl get"; both branches exit with 2.
        fail(2, commandLabel(app), error.what(), jsonAsked(), watchedOut, watched, err);
        err << "Run \"" << commandLabel(app) << " --help\" for usage.\n";
        return 2;
    }

    // Taken once, after parse, for every later message and for the write-failure reporter.
    const std::string label = commandLabel(app);
    try {
        // The settings and the priority are read before the library is: a malformed one is a
        // bad command line.
        if (set->parsed()) {
            for (const auto& word : words) assignments.push_back(parseAssignment(word));
        }
        if (create->parsed()) {
            // Without --priority, `priority` stays empty and createProfile receives the empty
            // optional.
            if (priorityText) priority = parsePriority(*priorityText);
            orrisk::limits::checkProfileName(profile);
        }
        // The scheduler is made the default before the manager is created and before any task
        // exists. Shared ownership here keeps it alive for the whole run.
        auto scheduler = std::make_shared<RealTimeScheduler>();
        orrisk::setDefaultScheduler(scheduler);
        // Installed before the manager is created, so failures of writes started from here on are
        // reported under this command's label. The previous reporter comes back when the try block
        // ends.
        WriteFailures writeFailures(err, label);
        orrisk::createPeripheralsManager();
        orrisk::peripheralsManager->setProfilesLockFile(veltrim::profilesLockPath());
        // A deleted profile's programs go with it.
        veltrim::AppState::instance().setProfileDeletedHandler([](std::int64_t id) {
            try {
                veltrim::ProgramSettingsFile().forgetProfile(id);
            } catch (const std::exception& error) {
                throw CommandError(std::string("the profile was deleted, but the programs it "
                                               "followed stay in the program settings: ") +
                                   error.what());
            }
        });

        if (watch->parsed()) {
            // Ctrl+C stops the scheduler, which ends the wait inside watchDevices. The lambda
            // holds its own shared_ptr copy.
            stopOnInterrupt([scheduler] { scheduler->stop(); });
            watchDevices(Output{watchedOut, json}, watchOptions, *scheduler);
            watchedOut.flush();
            // `watch` returns before the reload guard is built, so it never signals a running
            // window.
            return writeFailures.failed() ? 1 : 0;
        }
        auto task = command(Output{watchedOut, json});
        // However the command ends: a part may have changed before a failure.
        const ReloadRunningWindow reload(set->parsed() || create->parsed() || apply->parsed() ||
                                         remove->parsed() || importCommand->parsed() ||
                                         ruleAdd->parsed() || ruleRemove->parsed());
        // runUntilIdle drives the command's task and the work it scheduled. task.get() then
        // returns or rethrows the command's failure into the handlers below, and the reload
        // guard's destructor runs on either path.
        scheduler->runUntilIdle();
        task.get();
        watchedOut.flush();
        // A write error from any report shows here as the stream's failed state after the flush.
        // The exit code is then 1 even though the command itself finished.
        if (!watchedOut) {
            err << label << ": cannot write to standard output\n";
            return 1;
        }
        // Failures of unawaited device writes were already printed by the reporter; here they only
        // change the exit code.
        return writeFailures.failed() ? 1 : 0;
    } catch (const UsageError& error) {
        // Caught before the general handlers, so a malformed setting, priority or name keeps exit
        // code 2.
        return fail(2, label, error.what(), json, watchedOut, watched, err);
    } catch (const orrisk::Exception& error) {
        // The library's exceptions carry their text in message(), which is used instead of what().
        return fail(1, label, error.message(), json, watchedOut, watched, err);
    } catch (const std::exception& error) {
        return fail(1, label, error.what(), json, watchedOut, watched, err);
    }
}

}  // namespace veltrimctl
