// Shared main of the module's GoogleTest suites: a QApplication on the offscreen platform, so
// widgets can be created, shown and sent events without a display.
//
// --tests-in=<file name>: only the tests defined in that source file. Several files share one
// program (one link instead of one each) while each needs a process of its own, as the device
// library reads its devices once per process; a filter given as well keeps its exclusions.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>
#include <string>

namespace {

constexpr const char* kTestsIn = "--tests-in=";

void restrictToTestsIn(const std::string& file) {
    std::string selected;
    const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < tests.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *tests.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(j);
            const std::string defined = test.file();
            const bool inFile = defined.size() >= file.size() &&
                                defined.compare(defined.size() - file.size(), file.size(), file) == 0;
            if (!inFile) continue;
            if (!selected.empty()) selected += ':';
            selected += std::string(test.test_suite_name()) + '.' + test.name();
        }
    }
    const std::string given = GTEST_FLAG_GET(filter);
    const std::size_t minus = given.find('-');
    const std::string exclusions = minus == std::string::npos ? "" : given.substr(minus);
    // A file with no test runs none, rather than all.
    GTEST_FLAG_SET(filter, (selected.empty() ? std::string("-*") : selected) + exclusions);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kTestsIn, std::strlen(kTestsIn)) == 0) {
            restrictToTestsIn(argv[i] + std::strlen(kTestsIn));
        }
    }
    return RUN_ALL_TESTS();
}
