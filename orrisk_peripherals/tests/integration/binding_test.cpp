/*
 * Tests the Response record and LocalDynamicLibraryClient against shared libraries loaded from the
 * executable's directory. The first group uses hand-made Response values and the binding_partial
 * library, which lacks some exports and exposes a PartialCallCount counter. It checks flag and
 * message reading, strict UTF-8, load and export failures, refusal of out-of-range integers and
 * zero bytes before any call, and the return of every argument buffer. A second group, built only
 * with ORRISK_TEST_WITH_CORVANE, shares one client over the corvane library and compares each
 * logged request with the expected export, arguments and text byte lengths.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "domain/core/dynamic_library_client.h"
#include "infrastructure/local_dynamic_library_client.h"
#include "infrastructure/platform/shared_library.h"
#include "infrastructure/platform/task_allocator.h"
#include "utils/errors.h"

namespace orrisk {
namespace {

using ::testing::HasSubstr;

// An absolute path, since the client refuses a relative one (see RelativePathIsRefused).
std::string besideExecutable(const std::string& fileName) {
    return platform::executableDirectory() + platform::pathSeparator() + fileName;
}

std::string partialLibraryPath() {
    return besideExecutable(platform::sharedLibraryFileName("binding_partial"));
}

// ---- The record, on hand-made values --------------------------------------------------------

TEST(ResponseTest, AnyNonZeroFlagByteIsTrue) {
    // Success tests the flag byte for non-zero, not for one, so 2 and 0xFF read as true.
    EXPECT_EQ(Response(1, "[]").toString(), "true: []");
    EXPECT_EQ(Response(2, "[]").toString(), "true: []");
    EXPECT_EQ(Response(0xFF, "[]").toString(), "true: []");
    EXPECT_EQ(Response(0, "no").toString(), "false: no");
}

TEST(ResponseTest, MessageIsReadAtReadTime) {
    char text[] = "old";
    // The record keeps the caller's pointer and decodes it on each read, so the buffer must
    // outlive the Response.
    Response response(1, text);
    text[0] = 'n';
    text[1] = 'e';
    text[2] = 'w';
    EXPECT_EQ(response.message(), "new");
}

TEST(ResponseTest, NullMessageFailsOnlyWhenRead) {
    // Construction never reads the text; only message and toString do, and they fail with
    // LibraryError on null.
    Response response(1, nullptr);
    EXPECT_TRUE(response.success());
    EXPECT_THROW(response.message(), LibraryError);
    EXPECT_THROW(response.toString(), LibraryError);
}

TEST(ResponseTest, MessageMustBeStrictUtf8) {
    // The empty text, plain ASCII, and multi-byte sequences of each length.
    const std::vector<std::string> valid = {"",
                                            "plain",
                                            "Gr\xC3\xB6\xC3\x9F"
                                            "e",
                                            "\xE2\x82\xAC",
                                            "\xF0\x9D\x84\x9E",
                                            "\xEF\xBF\xBF",
                                            "\xF4\x8F\xBF\xBF"};
    for (const std::string& text : valid) {
        // Valid text comes back byte for byte; the text itself is the failure label.
        EXPECT_EQ(Response(1, text.c_str()).message(), text) << text;
    }
    const std::vector<std::string> malformed = {
        "\x80",              // continuation byte without a lead
        "a\xC3\x28",         // lead followed by a non-continuation
        "\xC0\xAF",          // overlong '/'
        "\xE0\x80\xAF",      // overlong, three bytes
        "\xED\xA0\x80",      // UTF-16 surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xF5\x80\x80\x80",  // lead byte that never occurs
        "\xE2\x82",          // cut short by the end of the text
        "\xFF",
    };
    for (const std::string& text : malformed) {
        Response response(1, text.c_str());
        // PrintToString shows the raw bytes escaped in the failure output.
        EXPECT_THROW(response.message(), LibraryError) << ::testing::PrintToString(text);
    }
}

// ---- Loading and export look-up, against a library that lacks some exports ------------------

TEST(BindingLoadTest, MissingLibraryFailsLoadNamingThePath) {
    // The LibraryError message must carry the full path that was tried.
    const std::string path = besideExecutable(platform::sharedLibraryFileName("no_such_library"));
    LocalDynamicLibraryClient client(path);
    try {
        client.load();
        FAIL() << "load succeeded";
    } catch (const LibraryError& e) {
        EXPECT_THAT(e.what(), HasSubstr(path));
    }
}

TEST(BindingLoadTest, RelativePathIsRefused) {
    // A bare file name without a directory must be refused with a LibraryError that names it.
    const std::string path = platform::sharedLibraryFileName("binding_partial");
    LocalDynamicLibraryClient client(path);
    try {
        client.load();
        FAIL() << "load succeeded";
    } catch (const LibraryError& e) {
        EXPECT_THAT(e.what(), HasSubstr(path));
    }
}

TEST(BindingLoadTest, CallBeforeLoadIsAnError) {
    LocalDynamicLibraryClient client(partialLibraryPath());
    // Calls before load fail with NotInitializedError rather than reaching the library.
    EXPECT_THROW(client.list("all", "false"), NotInitializedError);
}

TEST(BindingLoadTest, MissingExportFailsWhenThatOperationIsCalled) {
    LocalDynamicLibraryClient client(partialLibraryPath());
    // Load succeeds although some exports are missing, so an export is looked up only when its
    // operation is called.
    ASSERT_NO_THROW(client.load());
    EXPECT_EQ(client.list("all", "false").message(), "[]");

    // Each operation whose export the library lacks must fail with a LibraryError quoting the
    // export name.
    const std::vector<std::pair<std::string, std::function<void()>>> missing = {
        {"KeyboardRGB", [&] { client.keyboardRGB("id", "get"); }},
        {"MouseRGB", [&] { client.mouseRGB("id", "get"); }},
        {"MouseDPI", [&] { client.mouseDPI("id", "get"); }},
        {"MousePollingRate", [&] { client.mousePR("id", "get"); }},
    };
    for (const auto& [exportName, call] : missing) {
        try {
            call();
            ADD_FAILURE() << exportName << " did not fail";
        } catch (const LibraryError& e) {
            EXPECT_THAT(e.what(), HasSubstr("'" + exportName + "'"));
        }
    }
    // The exports that exist still work afterwards.
    EXPECT_EQ(client.profile("get").message(), "get|0|");
}

TEST(BindingCallTest, RecordComesBackWhole) {
    LocalDynamicLibraryClient client(partialLibraryPath());
    client.load();

    Response listed = client.list("all", "false");
    // List answers with a raw flag byte of 2, which still prints as true.
    EXPECT_EQ(listed.dSuccess, 2);
    EXPECT_EQ(listed.toString(), "true: []");

    // Integers in the middle of texts.
    EXPECT_EQ(client.profile("save", 12, "{}").message(), "save|12|{}");
    // The largest 32-bit id passes through unchanged.
    EXPECT_EQ(client.profile("delete", 2147483647).message(), "delete|2147483647|");

    // Headset get answers with a false flag.
    EXPECT_FALSE(client.headset("get", "all").success());
}

// A value wider than the 32 bits the library takes would arrive cut to its low bits, as another
// profile or setting: it is refused before any request.
TEST(BindingCallTest, IntegersOutsideTheLibrarysRangeAreRefusedBeforeTheCall) {
    LocalDynamicLibraryClient client(partialLibraryPath());
    client.load();
    // Opens the same library a second time to read its call counter. This relies on the platform
    // returning the already loaded copy, so the counter sees the client's calls.
    auto callCount = reinterpret_cast<int (*)()>(
        platform::SharedLibrary::open(partialLibraryPath()).symbol("PartialCallCount"));
    ASSERT_NE(callCount, nullptr);
    const std::int64_t kTop = 2147483647;
    const std::int64_t kBottom = -kTop - 1;
    // sent tells whether the call must reach the library; calls that must not are expected to
    // throw RangeError.
    struct Case {
        const char* name;
        std::function<void()> call;
        bool sent;
    };
    // 0x100000005 is 4294967301, whose low 32 bits are 5, so cut to 32 bits it would delete
    // profile 5. The bottom value is accepted; one below it, and speeds or brightnesses past the
    // top, are refused.
    const std::vector<Case> cases = {
        {"profile id at the top", [&] { client.profile("delete", kTop); }, true},
        {"profile id past the top", [&] { client.profile("delete", kTop + 1); }, false},
        {"profile id that wraps to 5", [&] { client.profile("delete", 0x100000005LL); }, false},
        {"negative profile id", [&] { client.profile("delete", -2); }, false},
        {"headset value at the bottom", [&] { client.headset("set", "volume", kBottom); }, true},
        {"headset value past the bottom",
         [&] { client.headset("set", "volume", kBottom - 1); },
         false},
        {"lighting speed past the top",
         [&] { client.mouseRGB("1:2", "set", "wave", "", kTop + 1, 1); },
         false},
        {"lighting brightness past the top",
         [&] { client.keyboardRGB("1:2", "set", "wave", "", 1, INT64_MAX); },
         false},
    };
    for (const auto& c : cases) {
        const int before = callCount();
        if (c.sent) {
            EXPECT_NO_THROW(c.call()) << c.name;
        } else {
            EXPECT_THROW(c.call(), RangeError) << c.name;
        }
        // Exactly one library call is expected for a sent case and none for a refused one.
        EXPECT_EQ(callCount() - before, c.sent ? 1 : 0) << c.name;
    }
}

TEST(BindingCallTest, UnreadableMessagesFailOnlyWhenRead) {
    LocalDynamicLibraryClient client(partialLibraryPath());
    client.load();
    // The binding_partial Headset answers "null" and "bad" with a null and a malformed message
    // while still reporting success.
    Response null = client.headset("null");
    Response bad = client.headset("bad");
    EXPECT_TRUE(null.success());
    EXPECT_TRUE(bad.success());
    EXPECT_THROW(null.message(), LibraryError);
    EXPECT_THROW(bad.message(), LibraryError);
}

// Counts buffers of the argument allocator and can be told to fail the n-th allocation.
struct CountingAllocator {
    static inline int allocations = 0;
    static inline int releases = 0;
    static inline int failAt = -1;  // 0-based allocation index that fails

    static void* allocate(std::size_t bytes) {
        // Compares the count before incrementing it, so failAt 0 fails the first allocation and -1
        // never matches. A failed allocation returns nullptr.
        if (allocations++ == failAt) return nullptr;
        return platform::taskAlloc(bytes);
    }
    static void release(void* buffer) noexcept {
        // Only real buffers are counted, so releasing a failed (null) allocation does not raise
        // the count.
        if (buffer != nullptr) ++releases;
        platform::taskFree(buffer);
    }
    // The counters are static, so each scenario resets them first.
    static void reset(int fail) {
        allocations = 0;
        releases = 0;
        failAt = fail;
    }
};

TEST(BindingCallTest, EveryBufferIsGivenBackAndAFailedAllocationSkipsTheCall) {
    // Routes the client's argument buffers through the counting functions.
    LocalDynamicLibraryClient client(
        partialLibraryPath(),
        ArgumentAllocator{&CountingAllocator::allocate, &CountingAllocator::release});
    client.load();
    auto callCount = reinterpret_cast<int (*)()>(
        platform::SharedLibrary::open(partialLibraryPath()).symbol("PartialCallCount"));
    ASSERT_NE(callCount, nullptr);

    CountingAllocator::reset(-1);
    int before = callCount();
    client.profile("save", 1, "{}");
    EXPECT_EQ(callCount(), before + 1);
    // The two texts, "save" and "{}", take one buffer each and the integer takes none; both
    // buffers are released.
    EXPECT_EQ(CountingAllocator::allocations, 2);
    EXPECT_EQ(CountingAllocator::releases, 2);

    // Fails the second allocation: the call must not happen, and the first buffer must still be
    // returned.
    CountingAllocator::reset(1);  // the second text of the call
    before = callCount();
    EXPECT_THROW(client.profile("save", 1, "{}"), LibraryError);
    EXPECT_EQ(callCount(), before);
    EXPECT_EQ(CountingAllocator::releases, 1);
    // Restores the static state so later tests in the binary see no forced failure.
    CountingAllocator::reset(-1);
}

TEST(BindingCallTest, TextWithAZeroByteIsRefusedRatherThanCutShort) {
    LocalDynamicLibraryClient client(partialLibraryPath());
    client.load();
    // The explicit length keeps the bytes after the embedded zero. Passing the text as a C string
    // would drop them, so the client throws ArgumentError instead.
    EXPECT_THROW(client.profile("save", 1, std::string("{\"name\":\"a\0b\"}", 15)), ArgumentError);
}

// ---- The real stand-in library, read through its request log --------------------------------
#if defined(ORRISK_TEST_WITH_CORVANE)

void setEnvironment(const char* name, const std::string& value) {
#if defined(_WIN32)
    // Windows has _putenv_s; elsewhere, setenv with overwrite 1 replaces any value already set.
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

// One client for the whole run: the library reads its environment once, at its first call.
class CorvaneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A random suffix keeps concurrent or leftover runs from sharing a directory.
        home = std::filesystem::temp_directory_path() /
               ("orrisk_binding_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(home);
        log = home / "requests.log";
        setEnvironment("CORVANE_HOME", home.string());
        setEnvironment("CORVANE_LOG", log.string());
        // The faults make Headset config answer with a null message and KeyboardRGB config with
        // malformed UTF-8; UnreadableMessagesFailOnlyWhenRead depends on them.
        setEnvironment("CORVANE_FAULTS", "Headset:config=null_message,KeyboardRGB:config=bad_utf8");
        client = new LocalDynamicLibraryClient(
            besideExecutable(platform::sharedLibraryFileName("corvane")));
        client->load();
    }
    static void TearDownTestSuite() {
        delete client;
        client = nullptr;
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::filesystem::remove_all(home, ignored);
    }

    // The requests logged by `call`.
    static std::vector<nlohmann::json> requestsOf(const std::function<void()>& call) {
        // Remembers where the log ended so only lines appended by this call are read; a log not
        // yet created counts as empty.
        std::uintmax_t start = std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0;
        call();
        std::ifstream in(log, std::ios::binary);
        // Binary mode keeps the byte offset from file_size valid as a stream position.
        in.seekg(static_cast<std::streamoff>(start));
        std::vector<nlohmann::json> requests;
        for (std::string line; std::getline(in, line);) {
            // Each non-empty line is one JSON request record.
            if (!line.empty()) requests.push_back(nlohmann::json::parse(line));
        }
        return requests;
    }

    static inline std::filesystem::path home;
    static inline std::filesystem::path log;
    static inline LocalDynamicLibraryClient* client = nullptr;
};

TEST_F(CorvaneTest, EveryOperationSendsItsArgumentsInOrderWithDefaults) {
    using Json = nlohmann::json;
    // A default nlohmann json is null, which the log gives as the byte length of an integer
    // argument.
    const Json null;
    struct Case {
        std::string name;
        std::function<void(LocalDynamicLibraryClient&)> call;
        Json expected;
    };
    const std::string id = "258a:4401";
    // Missing arguments arrive as defaults: 0 for integers and an empty text for texts, and a
    // nullopt speed or an omitted brightness is sent as 0. Byte lengths count each text as sent;
    // for example, the id "258a:4401" is 9 bytes.
    const std::vector<Case> cases = {
        {"list",
         [](auto& c) { c.list("all", "false"); },
         {{"export", "List"}, {"args", {"all", "false"}}, {"bytes", {3, 5}}}},
        {"profile get",
         [](auto& c) { c.profile("get"); },
         {{"export", "Profile"}, {"args", {"get", 0, ""}}, {"bytes", {3, null, 0}}}},
        {"profile delete",
         [](auto& c) { c.profile("delete", 7); },
         {{"export", "Profile"}, {"args", {"delete", 7, ""}}, {"bytes", {6, null, 0}}}},
        {"headset config",
         [](auto& c) { c.headset("config"); },
         {{"export", "Headset"}, {"args", {"config", "", 0}}, {"bytes", {6, 0, null}}}},
        {"headset set",
         [](auto& c) { c.headset("set", "mic_volume", 55); },
         {{"export", "Headset"}, {"args", {"set", "mic_volume", 55}}, {"bytes", {3, 10, null}}}},
        {"keyboard get",
         [&](auto& c) { c.keyboardRGB(id, "get"); },
         {{"export", "KeyboardRGB"},
          {"args", {id, "get", "", "", 0, 0}},
          {"bytes", {9, 3, 0, 0, null, null}}}},
        {"keyboard set without speed",
         [&](auto& c) { c.keyboardRGB(id, "set", "wave", "ff0000", std::nullopt, 3); },
         {{"export", "KeyboardRGB"},
          {"args", {id, "set", "wave", "ff0000", 0, 3}},
          {"bytes", {9, 3, 4, 6, null, null}}}},
        {"mouse lighting set without brightness",
         [&](auto& c) { c.mouseRGB(id, "set", "static", "00ff00", 2); },
         {{"export", "MouseRGB"},
          {"args", {id, "set", "static", "00ff00", 2, 0}},
          {"bytes", {9, 3, 6, 6, null, null}}}},
        {"mouse dpi set",
         [&](auto& c) { c.mouseDPI(id, "set", "ff0000:400,00ff00:800"); },
         {{"export", "MouseDPI"},
          {"args", {id, "set", "ff0000:400,00ff00:800"}},
          {"bytes", {9, 3, 21}}}},
        {"polling rate get",
         [&](auto& c) { c.mousePR(id, "get"); },
         {{"export", "MousePollingRate"}, {"args", {id, "get", ""}}, {"bytes", {9, 3, 0}}}},
        {"polling rate set",
         [&](auto& c) { c.mousePR(id, "set", "500"); },
         {{"export", "MousePollingRate"}, {"args", {id, "set", "500"}}, {"bytes", {9, 3, 3}}}},
    };
    for (const Case& c : cases) {
        auto requests = requestsOf([&] { c.call(*client); });
        // Every operation must make exactly one library request.
        ASSERT_EQ(requests.size(), 1u) << c.name;
        EXPECT_EQ(requests[0], c.expected) << c.name << ": " << requests[0].dump();
    }
}

TEST_F(CorvaneTest, NonAsciiTextArrivesAsItsUtf8Bytes) {
    // The bytes must reach the library unchanged, and the logged length must equal the UTF-8 byte
    // size.
    const std::string name = "Pr\xC3\xA4sets \xE2\x9C\x93 \xF0\x9F\x8E\xAE";  // 11 letters
    auto requests = requestsOf([&] { client->mouseDPI("258a:4401", "set", name); });
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["args"][2].get<std::string>(), name);
    EXPECT_EQ(requests[0]["bytes"][2], name.size());
    EXPECT_EQ(name.size(), 17u);  // not the 11 letters
}

TEST_F(CorvaneTest, UnreadableMessagesFailOnlyWhenRead) {
    // Both answers succeed at the call; the configured faults surface only when the text is read.
    Response null = client->headset("config");
    Response bad = client->keyboardRGB("258a:4401", "config");
    EXPECT_THROW(null.message(), LibraryError);
    EXPECT_THROW(bad.message(), LibraryError);
}

TEST_F(CorvaneTest, AnswersAreReadableAfterLaterCallsOfOtherExports) {
    Response listed = client->list("all", "false");
    client->profile("get");
    client->mousePR("258a:4401", "get");
    // The List answer is parsed only after calls to other exports, so its text must still be valid
    // then.
    nlohmann::json devices = nlohmann::json::parse(listed.message());
    EXPECT_TRUE(devices.is_object()) << listed.message();
}

#endif

}  // namespace
}  // namespace orrisk
