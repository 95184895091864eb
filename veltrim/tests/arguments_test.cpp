/*
 * Checks Arguments::fromList against sample command lines: which lists set profiles and
 * background, and that each rejected list throws a CommandLineError whose message names the
 * offending option.
 */
#include "arguments.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace veltrim {
namespace {

struct CommandLine {
    QStringList arguments;
    bool profiles;
};

class ArgumentsAcceptTest : public ::testing::TestWithParam<CommandLine> {};

TEST_P(ArgumentsAcceptTest, ReadsTheProfilesFlag) {
    const CommandLine& line = GetParam();
    EXPECT_EQ(Arguments::fromList(line.arguments).profiles, line.profiles)
        << line.arguments.join(' ').toStdString();
}

// Each case shows a rule: profiles is on by default, the last of -p, --profiles and --no-profiles
// wins, and -pp is still accepted as on.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ArgumentsAcceptTest,
    ::testing::Values(CommandLine{{}, true}, CommandLine{{"-p"}, true},
                      CommandLine{{"--profiles"}, true}, CommandLine{{"--no-profiles"}, false},
                      CommandLine{{"--no-profiles", "--profiles"}, true},
                      CommandLine{{"--profiles", "--no-profiles"}, false},
                      CommandLine{{"--no-profiles", "-p"}, true},
                      CommandLine{{"-p", "--no-profiles", "-p", "--no-profiles"}, false},
                      CommandLine{{"-pp"}, true},
                      // Plain arguments change nothing, wherever they stand.
                      CommandLine{{"profile.json"}, true},
                      CommandLine{{"profile.json", "--no-profiles", "other"}, false},
                      CommandLine{{"--no-profiles", "profiles"}, false},
                      // After "--" everything is a plain argument.
                      CommandLine{{"--", "--no-profiles"}, true}));

TEST(ArgumentsTest, BackgroundIsASwitchOfItsOwn) {
    struct Case {
        QStringList arguments;
        bool background;
        bool profiles;
    };
    // --background only turns background on, whatever its place or repeats, and leaves profiles to
    // its own rule; after -- it is a plain argument.
    for (const Case& c : {Case{{}, false, true}, Case{{"--background"}, true, true},
                          Case{{"--no-profiles", "--background"}, true, false},
                          Case{{"--background", "-p", "--background"}, true, true},
                          Case{{"--", "--background"}, false, true}}) {
        const Arguments arguments = Arguments::fromList(c.arguments);
        EXPECT_EQ(arguments.background, c.background) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(arguments.profiles, c.profiles) << c.arguments.join(' ').toStdString();
    }
}

class ArgumentsRejectTest : public ::testing::TestWithParam<QStringList> {};

TEST_P(ArgumentsRejectTest, RejectsWithTheParsersMessage) {
    const QStringList& arguments = GetParam();
    try {
        Arguments::fromList(arguments);
        // Reached only when nothing was thrown; FAIL() ends the test here.
        FAIL() << "accepted: " << arguments.join(' ').toStdString();
    } catch (const CommandLineError& e) {
        // The message names what was wrong, so the user can fix it.
        const QString message = QString::fromUtf8(e.what());
        EXPECT_FALSE(message.isEmpty());
        // The option is the last argument with any "=value" and its leading dashes removed:
        // "--no-profiles=1" gives "no-profiles", "-x" gives "x", and for {"--profiles", "--nope"}
        // it is "nope".
        const QString option =
            arguments.last().section('=', 0, 0).remove(QRegularExpression("^-+"));
        EXPECT_TRUE(message.contains(option)) << message.toStdString();
    }
}

// Unknown options, --help and --version, and a value given to a switch are each rejected.
INSTANTIATE_TEST_SUITE_P(CommandLines, ArgumentsRejectTest,
                         ::testing::Values(QStringList{"--verbose"}, QStringList{"-x"},
                                           QStringList{"--help"}, QStringList{"--version"},
                                           QStringList{"--profiles=true"},
                                           QStringList{"--no-profiles=1"},
                                           QStringList{"--background=1"},
                                           QStringList{"--profiles", "--nope"}));

}  // namespace
}  // namespace veltrim
