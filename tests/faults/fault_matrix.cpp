// The fault matrix: every request of the application to the device library, answered with every
// fault the stand-in library injects, once at the start of the real program and once through the
// application's own operations (fault_driver). Writes the report, or checks the committed one.
//
//   fault_matrix --write|--check <report.md> --program <veltrim> --driver <fault_driver>
//                --library <corvane library> --work <directory>
//
// --check fails when a run crashed or hung, when the store lost anything, or when the outcomes
// differ from the report (then run --write and review the difference).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Time limit for each child process; Process::wait kills a child that is still running after this
// and marks it timed out.
constexpr auto kTimeout = std::chrono::seconds(60);
// Passed to every child as CORVANE_SLOW_MS and quoted in the report text.
constexpr const char* kSlowMs = "400";

// One request to the device library, identified by export name and command, which are joined as
// "<export>:<command>" in the fault spec and the cell directory name.
struct Request {
    const char* exportName;
    const char* command;
};

// The request table of the binding, in its order.
const std::vector<Request> kRequests = {
    {"List", "all"},
    {"Profile", "get"},
    {"Profile", "save"},
    {"Profile", "delete"},
    {"Headset", "config"},
    {"Headset", "get"},
    {"Headset", "set"},
    {"KeyboardRGB", "config"},
    {"KeyboardRGB", "get"},
    {"KeyboardRGB", "set"},
    {"MouseRGB", "config"},
    {"MouseRGB", "get"},
    {"MouseRGB", "set"},
    {"MousePollingRate", "config"},
    {"MousePollingRate", "get"},
    {"MousePollingRate", "set"},
    {"MouseDPI", "config"},
    {"MouseDPI", "get"},
    {"MouseDPI", "set"},
};

// Faults injected one at a time per request: 19 requests × 7 faults gives 133 cells, and each cell
// runs the program once and the driver once.
const std::vector<std::string> kFaults = {"flag_false",  "null_message", "bad_utf8", "non_json",
                                          "wrong_shape", "empty",        "slow"};

// The store every run starts from: two unlocked profiles that cover no connected device (so the
// devices keep what they hold at start), and device settings that no random draw can produce
// (a colour outside the palettes, DPI values off the hundreds), so a fallback always shows.
const char* const kProfile1 =
    R"({"id":1,"name":"Work","priority":5,"is_locked":false,"peripherals":[{"id":"9999:0001",)"
    R"("name":"Elsewhere Mouse","type":"mouse","configuration":{"rgb":{"mode":"off","colors":[],)"
    R"("speed":null,"brightness":null},"pr":500,"dpi":"ff0000:800"}}]})";
// checkStore compares this name byte for byte, so any change to its characters counts as a lost
// profile.
const char* const kProfile2 =
    R"({"id":2,"name":"Jeu é","priority":7,"is_locked":false,"peripherals":[]})";
// Written verbatim to settings.json rather than re-serialized, so the children read exactly this
// text.
const char* const kSettings = R"({"devices":{
 "mouse:258a:4401":{"rgb":{"mode":"static","colors":["123456"],"speed":null,"brightness":2},
                    "pr":500,"dpi":"123456:450,654321:1250"},
 "keyboard:2ea8:2123":{"rgb":{"mode":"static","colors":["123456"],"speed":null,"brightness":2}},
 "headset:0d8c:0024":{"speaker":{"mute":0,"volume":41,"left_channel_volume":42,
                                 "right_channel_volume":43},"mic":{"mute":1,"volume":44}}}})";

// Binary mode so the text reaches the file byte for byte, with no newline translation.
void writeFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// Reads the whole file; a file that cannot be opened yields an empty string, which the JSON checks
// then treat as unparsable.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Wipes the home directory and writes both store files, so every run starts from the same store;
// each profile is stored as its JSON text in a "json" string next to its id, the form checkStore
// reads back.
void seedStore(const fs::path& home) {
    fs::remove_all(home);
    fs::create_directories(home);
    Json profiles{{"profiles", Json::array({Json{{"id", 1}, {"json", kProfile1}},
                                            Json{{"id", 2}, {"json", kProfile2}}})}};
    writeFile(home / "profiles.json", profiles.dump(1, '\t'));
    writeFile(home / "settings.json", kSettings);
}

struct StoreCheck {
    bool filesLost = false;     // a store file missing, unreadable or moved aside
    bool profilesLost = false;  // a profile the store started with is gone or renamed
};

// Any directory entry whose name contains ".corrupt" counts as a lost file; after that, both files
// must parse and profiles 1 and 2 must still carry their seeded names.
StoreCheck checkStore(const fs::path& home) {
    StoreCheck check;
    for (const auto& entry : fs::directory_iterator(home)) {
        if (entry.path().filename().string().find(".corrupt") != std::string::npos) {
            check.filesLost = true;
        }
    }
    // With exceptions off, malformed or empty text yields a discarded value, which fails is_object
    // below instead of throwing.
    const Json settings = Json::parse(readFile(home / "settings.json"), nullptr, false);
    const Json profiles = Json::parse(readFile(home / "profiles.json"), nullptr, false);
    if (!settings.is_object() || !profiles.is_object() || !profiles["profiles"].is_array()) {
        check.filesLost = check.profilesLost = true;
        return check;
    }
    std::map<std::int64_t, std::string> names;
    for (const auto& entry : profiles["profiles"]) {
        // Entries whose text does not parse to an object with a string name are skipped, so they
        // leave no name for their id.
        const Json profile = Json::parse(entry.value("json", ""), nullptr, false);
        if (profile.is_object() && profile.contains("name") && profile["name"].is_string()) {
            names[entry.value("id", std::int64_t{-1})] = profile["name"].get<std::string>();
        }
    }
    // operator[] on the map inserts an empty name for a missing id, so a deleted profile 1 or 2
    // compares unequal and counts as lost.
    check.profilesLost = names[1] != "Work" || names[2] != "Jeu é";
    return check;
}

struct Outcome {
    bool timedOut = false;
    bool crashed = false;  // a signal or an unexpected exit code
    std::string out;
    std::string err;
};

// Starts the child at construction and leaves it running until wait() is called; each child works
// in its own directory, and its stdout and stderr land there in stdout.txt and stderr.txt.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const fs::path& directory)
        : _directory(directory) {
        fs::create_directories(directory);
        _pid = ::fork();
        // In the child, an empty value removes the variable, so the parent's own setting cannot
        // reach the run.
        if (_pid == 0) {
            for (const auto& [name, value] : env) {
                if (value.empty()) {
                    ::unsetenv(name.c_str());
                } else {
                    ::setenv(name.c_str(), value.c_str(), 1);
                }
            }
            // Exit codes 126 and 127 mark a failed chdir and a failed exec; wait() counts both as
            // crashes, because only exit 0 counts as a clean end.
            if (::chdir(directory.c_str()) != 0) ::_exit(126);
            const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(err, 2);
            // execv takes args[0] as the program path and does not search PATH, so the path must
            // be usable as given.
            std::vector<char*> args;
            for (const auto& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        // The timeout is measured from here, in the parent, right after fork.
        _start = std::chrono::steady_clock::now();
    }

    // Polls every 10 ms rather than blocking, so the timeout can be enforced; a timed-out child is
    // killed and reaped, and is not also marked crashed.
    Outcome wait() {
        Outcome outcome;
        int status = 0;
        while (::waitpid(_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() - _start > kTimeout) {
                ::kill(_pid, SIGKILL);
                ::waitpid(_pid, &status, 0);
                outcome.timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A crash is anything but a normal exit with status 0 (a signal or any nonzero code,
        // including 126 or 127 from a failed start), counted only when the child did not time out.
        outcome.crashed = !outcome.timedOut && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // The output files are read even after a kill, so a hang report shows whatever the child
        // printed up to that point.
        outcome.out = readFile(_directory / "stdout.txt");
        outcome.err = readFile(_directory / "stderr.txt");
        return outcome;
    }

private:
    fs::path _directory;
    pid_t _pid = -1;
    std::chrono::steady_clock::time_point _start;
};

struct Paths {
    std::string program;
    std::string driver;
    std::string library;
    fs::path work;
};

// "key: value" lines of the driver, in order; the last value of a repeated key wins.
std::vector<std::pair<std::string, std::string>> lines(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first ": ", so a value may itself contain ": "; a line without it becomes
        // a key with an empty value, for example "alive" gives ("alive", "").
        const auto colon = line.find(": ");
        if (colon == std::string::npos) {
            result.emplace_back(line, "");
        } else {
            result.emplace_back(line.substr(0, colon), line.substr(colon + 2));
        }
    }
    return result;
}

// Returns the value of the first line with that key, or "" when there is none, so a missing line
// and an empty value look the same to callers.
std::string valueOf(const std::vector<std::pair<std::string, std::string>>& all,
                    const std::string& key) {
    for (const auto& [k, v] : all) {
        if (k == key) return v;
    }
    return "";
}

// One table cell: its text, plus the flags that report() adds to the totals.
struct Cell {
    std::string label;
    bool crashed = false;
    bool hung = false;
    StoreCheck store;
};

// Describes every cell against the driver output that runBaseline stores, so runBaseline must run
// first; error texts are numbered across all cells in _errors, so the order of the runs fixes the
// E numbers.
class Matrix {
public:
    explicit Matrix(Paths paths) : _paths(std::move(paths)) {}

    // Runs the program and the driver side by side with `faults`.
    std::pair<Outcome, Outcome> runBoth(const std::string& name, const std::string& faults,
                                        StoreCheck* store) {
        // Each cell gets its own directory under work, with separate freshly seeded stores for the
        // program and the driver.
        const fs::path cell = _paths.work / name;
        const fs::path programHome = cell / "program-store";
        const fs::path driverHome = cell / "driver-store";
        seedStore(programHome);
        seedStore(driverHome);
        // Empty values unset CORVANE_DEVICES, CORVANE_LOG and CORVANE_LATENCY_MS in the children,
        // so runs do not depend on the caller's environment.
        std::map<std::string, std::string> env = {{"CORVANE_FAULTS", faults},
                                                  {"CORVANE_SLOW_MS", kSlowMs},
                                                  {"CORVANE_DEVICES", ""},
                                                  {"CORVANE_LOG", ""},
                                                  {"CORVANE_LATENCY_MS", ""},
                                                  {"QT_QPA_PLATFORM", "offscreen"},
                                                  {"VELTRIM_QUIT_AFTER_FIRST_FRAME", "1"}};
        env["CORVANE_HOME"] = programHome.string();
        // Both children are started before either is waited on, so they run at the same time; the
        // only variable that differs between them is CORVANE_HOME.
        Process program({_paths.program}, env, cell / "program");
        env["CORVANE_HOME"] = driverHome.string();
        Process driver({_paths.driver, _paths.library}, env, cell / "driver");
        Outcome programOutcome = program.wait();
        Outcome driverOutcome = driver.wait();
        // Store flags accumulate with |=, so a loss in either store marks the cell.
        for (const auto& home : {programHome, driverHome}) {
            const StoreCheck check = checkStore(home);
            store->filesLost |= check.filesLost;
            store->profilesLost |= check.profilesLost;
        }
        return {programOutcome, driverOutcome};
    }

    // The baseline: no fault. Everything else is described against it.
    bool runBaseline() {
        // The baseline passes only if nothing crashed, hung or lost store data, the program
        // reached the devices screen, and the driver printed "init: ok" and ended on "alive".
        StoreCheck store;
        auto [program, driver] = runBoth("baseline", "", &store);
        _baseline = lines(driver.out);
        const bool ok = !program.crashed && !program.timedOut && !driver.crashed &&
                        !driver.timedOut && !store.filesLost && !store.profilesLost &&
                        program.out.find("veltrim: screen=devices") != std::string::npos &&
                        valueOf(_baseline, "init") == "ok" && !_baseline.empty() &&
                        _baseline.back().first == "alive";
        if (!ok) {
            std::cerr << "fault_matrix: the run without faults failed\nprogram:\n"
                      << program.out << program.err << "driver:\n"
                      << driver.out << driver.err << std::endl;
        }
        return ok;
    }

    Cell run(const Request& request, const std::string& fault) {
        // For example, request {"MouseDPI", "set"} with fault "slow" gives "MouseDPI:set=slow",
        // the value passed as CORVANE_FAULTS.
        const std::string faults =
            std::string(request.exportName) + ":" + request.command + "=" + fault;
        Cell cell;
        auto [program, driver] =
            runBoth(std::string(request.exportName) + "-" + request.command + "-" + fault, faults,
                    &cell.store);
        cell.crashed = program.crashed || driver.crashed;
        cell.hung = program.timedOut || driver.timedOut;
        if (cell.crashed || cell.hung) {
            std::cerr << "fault_matrix: " << faults << (cell.hung ? " hung" : " crashed")
                      << "\nprogram:\n"
                      << program.out << program.err << "driver:\n"
                      << driver.out << driver.err << std::endl;
        }
        // The label joins parts in this order: crash, hang and store flags first, then the
        // differences from the baseline.
        std::vector<std::string> parts;
        if (cell.crashed) parts.push_back(program.crashed ? "CRASH (program)" : "CRASH (driver)");
        if (cell.hung) parts.push_back(program.timedOut ? "HANG (program)" : "HANG (driver)");
        if (cell.store.filesLost) parts.push_back("STORE FILE LOST");
        if (cell.store.profilesLost) parts.push_back("STORED PROFILE LOST");

        // 16 is the length of "veltrim: screen="; the screen name runs to the end of that line, or
        // to the end of the output, and reads "none" if no screen line was printed.
        const auto screenAt = program.out.find("veltrim: screen=");
        const std::string screen =
            screenAt == std::string::npos
                ? "none"
                : program.out.substr(screenAt + 16,
                                     program.out.find('\n', screenAt) - screenAt - 16);
        const auto got = lines(driver.out);
        const std::string init = valueOf(got, "init");
        // Differences are described only when both runs finished, since a crash or hang already
        // accounts for the cell.
        if (!cell.crashed && !cell.hung) {
            if (init != "ok") {
                // A failed start-up is described by its error code alone; the program is expected
                // to show its error screen, and anything else is added to the label.
                parts.push_back("start-up error " + errorCode(init));
                if (screen != "error") parts.push_back("program screen " + screen);
            } else {
                if (screen != "devices") parts.push_back("program screen " + screen);
                describeDifferences(got, &parts);
                if (got.empty() || got.back().first != "alive") parts.push_back("driver stopped");
            }
        }
        for (const auto& part : parts) cell.label += (cell.label.empty() ? "" : ", ") + part;
        // The label of a cell that shows no difference at all.
        if (cell.label.empty()) cell.label = "as without fault";
        return cell;
    }

    // Distinct error texts in order of first appearance; entry i has the code E(i+1).
    const std::vector<std::string>& errors() const { return _errors; }

private:
    // "error <kind>: <message>" as E<n>, numbered in order of first appearance.
    std::string errorCode(const std::string& error) {
        // Strips a leading "error ", so "error TypeError: x" is stored as "TypeError: x"; equal
        // texts share one code, so if texts X, Y, X appear they get E1, E2, E1.
        std::string text = error.rfind("error ", 0) == 0 ? error.substr(6) : error;
        for (std::size_t i = 0; i < _errors.size(); ++i) {
            if (_errors[i] == text) return "E" + std::to_string(i + 1);
        }
        _errors.push_back(text);
        return "E" + std::to_string(_errors.size());
    }

    void describeDifferences(const std::vector<std::pair<std::string, std::string>>& got,
                             std::vector<std::string>* parts) {
        // A differing profile list counts as the default-profile fallback when the only id printed
        // is 0; otherwise the list itself is shown.
        const bool profilesDiffer = valueOf(got, "profiles") != valueOf(_baseline, "profiles");
        if (profilesDiffer) {
            parts->push_back(valueOf(got, "profiles") == "0"
                                 ? std::string("fallback: default profile")
                                 : "profiles " + valueOf(got, "profiles"));
        }
        // Another selected profile was applied to the devices at start; their configurations
        // then say nothing about how they were read.
        for (const char* kind : {"mouse", "keyboard", "headset"}) {
            // Once the profiles differ, the configurations are not compared at all.
            if (profilesDiffer) break;
            const std::string key = std::string("config ") + kind;
            if (valueOf(got, key) != valueOf(_baseline, key)) {
                parts->push_back(std::string("fallback: ") + kind + " configuration");
            }
        }
        // Each operation whose result differs from the baseline is listed; error results are
        // replaced by their E code, and other results such as "false" are shown as they are.
        for (const char* operation : {"update mouse", "update keyboard", "update headset", "save",
                                      "reload profiles", "delete", "reload"}) {
            const std::string value = valueOf(got, operation);
            if (value == valueOf(_baseline, operation)) continue;
            parts->push_back(std::string(operation) + " " +
                             (value.rfind("error", 0) == 0 ? "error " + errorCode(value) : value));
        }
    }

    Paths _paths;
    std::vector<std::pair<std::string, std::string>> _baseline;
    std::vector<std::string> _errors;
};

// Runs every cell in table order, request by request and fault by fault, adding each cell's flags
// to the counters, which the caller must zero. The summary and the error list are written only
// after the table is built, because the counts and E codes exist only once all cells have run.
std::string report(Matrix& matrix, int* crashes, int* hangs, int* filesLost, int* profilesLost) {
    std::ostringstream table;
    table << "| Request |";
    for (const auto& fault : kFaults) table << " `" << fault << "` |";
    table << "\n|---|";
    for (std::size_t i = 0; i < kFaults.size(); ++i) table << "---|";
    table << "\n";
    int cells = 0;
    for (const auto& request : kRequests) {
        table << "| " << request.exportName << " \"" << request.command << "\" |";
        for (const auto& fault : kFaults) {
            // Progress goes to stderr so that stdout carries only the final summary.
            std::cerr << "fault_matrix: " << request.exportName << ":" << request.command << "="
                      << fault << std::endl;
            const Cell cell = matrix.run(request, fault);
            ++cells;
            *crashes += cell.crashed;
            *hangs += cell.hung;
            *filesLost += cell.store.filesLost;
            *profilesLost += cell.store.profilesLost;
            table << " " << cell.label << " |";
        }
        table << "\n";
    }

    std::ostringstream text;
    text << "# Fault matrix\n\n"
         << "Every request that the application sends to the device library, answered with every "
            "fault that the stand-in library injects (`CORVANE_FAULTS=<Export>:<command>=<fault>`, "
            "see `corvane/README.md`; `slow` waits "
         << kSlowMs
         << " ms). Each cell runs the real program offscreen (`veltrim` with "
            "`VELTRIM_QUIT_AFTER_FIRST_FRAME=1`: the start-up and the profile it applies) and "
            "`fault_driver` (the same start-up through the application state, then an update of "
            "each device with the profile save it causes, a new profile saved, the profiles "
            "reloaded, the new profile deleted, a full reload), each in a store holding two "
            "profiles and device settings of its own. Generated by `fault_matrix --write` (see "
            "`README.md`); the test `fault_matrix` runs it again and compares.\n\n"
         << "**Cells: " << cells << ". Crashes: " << *crashes << ". Hangs: " << *hangs << " (limit "
         << kTimeout.count() << " s per run). Store files lost: " << *filesLost
         << ". Stored profiles lost: " << *profilesLost << ".**\n\n"
         << "A cell lists what differed from the same runs without the fault; the program ran on "
            "to its end in every cell that shows no CRASH or HANG.\n\n"
         << "- *as without fault*: the same screen, configurations, profiles and results.\n"
         << "- *start-up error En*: the start-up failed with error En; the program shows the error "
            "text instead of its screens.\n"
         << "- *fallback: default profile*: the stored profiles could not be read; the default "
            "profile took their place and was applied to the devices.\n"
         << "- *fallback: <device> configuration*: the configuration read is not the one on the "
            "device (a random one within the options, or a default value such as polling rate "
            "125).\n"
         << "- *<operation> false* / *<operation> error En*: that operation ended so; the next "
            "one ran. After stored profiles that could not be read, \"save\" and \"delete\" of "
            "any profile but the default end with false without a request: a new profile would "
            "take the id of a stored one that the application never saw.\n"
         << "- *program screen <view>*: the program's screen where it differs from the driver's "
            "start-up.\n\n"
         << table.str() << "\n## Errors\n\n";
    // The error list follows the table, and its codes match those used in the cells.
    for (std::size_t i = 0; i < matrix.errors().size(); ++i) {
        text << "- E" << i + 1 << ": `" << matrix.errors()[i] << "`\n";
    }
    return text.str();
}

}  // namespace

// Parses the options, runs the baseline and then every cell, and either writes the report or
// compares it with the file. Both modes fail on any crash, hang or store loss.
int main(int argc, char** argv) {
    std::string mode;
    fs::path reportFile;
    Paths paths;
    // Options are read in pairs, so an unknown option is skipped together with its value and a
    // trailing option without a value is ignored; when both --write and --check appear, the last
    // one wins.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--write" || option == "--check") {
            mode = option;
            reportFile = value;
        } else if (option == "--program") {
            paths.program = value;
        } else if (option == "--driver") {
            paths.driver = value;
        } else if (option == "--library") {
            paths.library = value;
        } else if (option == "--work") {
            paths.work = value;
        }
    }
    if (mode.empty() || paths.program.empty() || paths.driver.empty() || paths.library.empty() ||
        paths.work.empty()) {
        std::cerr << "usage: fault_matrix --write|--check <report.md> --program <veltrim> "
                     "--driver <fault_driver> --library <corvane library> --work <directory>\n";
        return 2;
    }
    // Removes any earlier work directory before the baseline, so no cell sees old stores or
    // outputs.
    fs::remove_all(paths.work);
    Matrix matrix(paths);
    // Without a passing baseline no cell can be described, so nothing is written or checked.
    if (!matrix.runBaseline()) return 1;
    int crashes = 0, hangs = 0, filesLost = 0, profilesLost = 0;
    const std::string text = report(matrix, &crashes, &hangs, &filesLost, &profilesLost);
    std::cout << "fault matrix: crashes " << crashes << ", hangs " << hangs << ", store files lost "
              << filesLost << ", stored profiles lost " << profilesLost << std::endl;
    // Crashes, hangs and store losses make the exit code 1 even when the report matches.
    const int failures = crashes + hangs + filesLost + profilesLost;
    if (mode == "--write") {
        writeFile(reportFile, text);
        std::cout << "written to " << reportFile << std::endl;
        // In --write mode the report is written even when a cell failed, and the exit code still
        // reports the failure.
        return failures == 0 ? 0 : 1;
    }
    const std::string committed = readFile(reportFile);
    // The whole text is compared; on a difference, only the first line that differs is printed.
    if (committed != text) {
        std::istringstream a(committed), b(text);
        std::string lineA, lineB;
        // Lines are numbered from 1; clearing both strings after each line makes a text that has
        // already ended compare as an empty line, so an extra line in the other text shows as the
        // difference.
        for (int line = 1;; ++line) {
            const bool moreA = static_cast<bool>(std::getline(a, lineA));
            const bool moreB = static_cast<bool>(std::getline(b, lineB));
            if (!moreA && !moreB) break;
            if (lineA != lineB) {
                std::cerr << "fault_matrix: line " << line << " differs from " << reportFile
                          << "\n  committed: " << lineA << "\n  now:       " << lineB
                          << "\nIf the change is intended, regenerate it (see README.md)."
                          << std::endl;
                break;
            }
            lineA.clear();
            lineB.clear();
        }
        return 1;
    }
    // The work directory is removed only after a matching check; every other exit leaves it in
    // place.
    fs::remove_all(paths.work);
    return failures == 0 ? 0 : 1;
}
