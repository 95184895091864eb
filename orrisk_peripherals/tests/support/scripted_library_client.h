#pragma once

// A DynamicLibraryClient for unit tests: answers from a script and records every request.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/core/dynamic_library_client.h"

namespace orrisk::testing {

class ScriptedLibraryClient : public DynamicLibraryClient {
public:
    struct Answer {
        bool success = true;
        // None: a null message address.
        std::optional<std::string> message = std::string("{}");
    };

    // The demo devices' answers: the mouse "258a:4401" "Vireo Strike GEN 1", the keyboard
    // "2ea8:2123" "Grandstand Lattice Keys" and the headset "0d8c:0024" "Ember Chorus GEN 2",
    // with their options and current settings; "Profile get" answers flag false.
    ScriptedLibraryClient();

    // The answer to every later request of `exportName` with `command` ("List" uses its kind
    // selector as the command). Unscripted requests answer true with "{}".
    void script(const std::string& exportName, const std::string& command, Answer answer);

    // One request per line: the export's name and its arguments as a compact JSON list, as they
    // were passed (an argument left out is null), e.g. MousePollingRate ["258a:4401","set","500"].
    const std::vector<std::string>& requests() const { return _requests; }
    // The requests whose line starts with `prefix`.
    std::vector<std::string> requestsStartingWith(const std::string& prefix) const;
    void clearRequests() { _requests.clear(); }

    int loads = 0;

    void load() override { ++loads; }
    Response list(const std::string& kind, const std::string& second) override;
    Response profile(const std::string& command, std::optional<std::int64_t> id = std::nullopt,
                     std::optional<std::string> json = std::nullopt) override;
    Response headset(const std::string& command, std::optional<std::string> key = std::nullopt,
                     std::optional<std::int64_t> value = std::nullopt) override;
    Response keyboardRGB(const std::string& id, const std::string& command,
                         std::optional<std::string> mode = std::nullopt,
                         std::optional<std::string> colors = std::nullopt,
                         std::optional<std::int64_t> speed = std::nullopt,
                         std::optional<std::int64_t> brightness = std::nullopt) override;
    Response mouseRGB(const std::string& id, const std::string& command,
                      std::optional<std::string> mode = std::nullopt,
                      std::optional<std::string> colors = std::nullopt,
                      std::optional<std::int64_t> speed = std::nullopt,
                      std::optional<std::int64_t> brightness = std::nullopt) override;
    Response mouseDPI(const std::string& id, const std::string& command,
                      std::optional<std::string> value = std::nullopt) override;
    Response mousePR(const std::string& id, const std::string& command,
                     std::optional<std::string> value = std::nullopt) override;

private:
    Response _answer(const std::string& exportName, const std::string& command,
                     const std::string& argumentsJson);

    std::map<std::string, Answer> _script;
    std::vector<std::string> _requests;
    // Every message handed out stays valid for the client's life.
    std::deque<std::string> _texts;
};

// The demo devices' answers, for tests that script variations.
extern const char* const kDemoListing;
extern const char* const kDemoMouseRgbOptions;
extern const char* const kDemoKeyboardRgbOptions;
extern const char* const kDemoHeadsetOptions;

}  // namespace orrisk::testing
