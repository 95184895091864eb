// The test program; started again with "--child <role> ..." it plays a second process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "corvane.h"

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

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--child") {
        if (argc == 6 && std::string(argv[2]) == "writer") {
            return runWriter(std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
        }
        return 2;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
