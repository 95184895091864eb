#pragma once

#include <QString>
#include <QStringList>

#include "utils/errors.h"

namespace veltrim {

// The command line could not be read (an unknown option, a value given to the flag).
class CommandLineError : public orrisk::ArgumentError {
public:
    using orrisk::ArgumentError::ArgumentError;
};

// The parsed command line: the "profiles" flag, on by default, set by --profiles / -p, cleared by
// --no-profiles (the last occurrence wins); and --background, the start at sign-in, with the
// window hidden behind the notification area's icon.
class Arguments {
public:
    bool profiles = true;
    bool background = false;

    // Parses the arguments (without the program name). Plain arguments are ignored.
    // Raises CommandLineError with the parser's message when the command line is rejected.
    static Arguments fromList(const QStringList& arguments);

    // One line telling how the program is started, for the rejection message.
    static QString usage();
};

}  // namespace veltrim
