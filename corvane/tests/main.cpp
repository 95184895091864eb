// The test program; started again with "--child <role> ..." it plays a second process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "corvane.h"
#include "test_support.h"

namespace {

// writer <first id> <count> <mouse|headset>: saves `count` profiles from `first id` on and moves
// one device setting in between, as a second application would. Exit code 0 when every request
// succeeded.
int runWriter(int first, int count, const std::string& device) {
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const int id = first + i;
        const std::string json =
            "{\"id\":" + std::to_string(id) + ",\"name\":\"P" + std::to_string(id) + "\"}";
        if (!Profile("save", id, json.c_str()).dSuccess) ++failures;
        if (device == "mouse") {
            const char* rate = i + 1 == count ? "500" : (i % 2 ? "250" : "125");
            if (!MousePollingRate("258a:4401", "set", rate).dSuccess) ++failures;
        } else {
            if (!Headset("set", "volume", i + 1 == count ? 42 : i % 100).dSuccess) ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

// saver <first id> <count> <padding>: saves `count` profiles from `first id` on, each text padded
// with `padding` bytes (savedText). Exit code 0 when every save succeeded.
int runSaver(int first, int count, int padding) {
    for (int id = first; id < first + count; ++id) {
        const std::string text = corvane::test::savedText(id, padding);
        if (!Profile("save", id, text.c_str()).dSuccess) return 1;
    }
    return 0;
}

// versions <count> <padding>: saves versions 1 to `count` in turn, version v as profile
// versionId(v) (versionText). Exit code 0 when every save succeeded.
int runVersions(int count, int padding) {
    for (int version = 1; version <= count; ++version) {
        const std::string text = corvane::test::versionText(version, padding);
        const Response saved = Profile("save", corvane::test::versionId(version), text.c_str());
        if (!saved.dSuccess) {
            std::cerr << "save of version " << version << " failed: "
                      << (saved.dMessage ? saved.dMessage : "(no message)") << std::endl;
            return 1;
        }
    }
    return 0;
}

// rates <out file> <mouse id> <get | set=<rate>>...: polling-rate requests to one mouse, as a
// second application would send them; one line "<flag> <message>" per request in the out file.
int runRates(const std::string& out, const std::string& id, int count, char** requests) {
    std::ofstream lines(out, std::ios::binary);
    for (int i = 0; i < count; ++i) {
        const std::string request = requests[i];
        const bool set = request.rfind("set=", 0) == 0;
        const Response answer = set ? MousePollingRate(id.c_str(), "set", request.c_str() + 4)
                                    : MousePollingRate(id.c_str(), "get", "");
        lines << int(answer.dSuccess) << " " << (answer.dMessage ? answer.dMessage : "") << "\n";
    }
    return lines ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--child") {
        if (argc == 6 && std::string(argv[2]) == "writer") {
            return runWriter(std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
        }
        if (argc == 6 && std::string(argv[2]) == "saver") {
            return runSaver(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
        }
        if (argc == 5 && std::string(argv[2]) == "versions") {
            return runVersions(std::atoi(argv[3]), std::atoi(argv[4]));
        }
        if (argc >= 5 && std::string(argv[2]) == "rates") {
            return runRates(argv[3], argv[4], argc - 5, argv + 5);
        }
        return 2;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
