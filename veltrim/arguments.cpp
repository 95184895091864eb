#include "arguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace veltrim {

Arguments Arguments::fromList(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // No help text: the flag is the whole interface.
    parser.addOption(QCommandLineOption(QStringList{"profiles", "p"}));
    parser.addOption(QCommandLineOption(QStringLiteral("no-profiles")));
    parser.addOption(QCommandLineOption(QStringLiteral("background")));

    // The parser expects the program name first; the host passes the arguments without it.
    QStringList withProgram = arguments;
    withProgram.prepend(QStringLiteral("veltrim"));
    if (!parser.parse(withProgram)) {
        throw CommandLineError(parser.errorText().toStdString());
    }

    Arguments result;
    // optionNames() lists every occurrence in command-line order, so the last one decides.
    for (const QString& name : parser.optionNames()) {
        if (name == QLatin1String("background")) {
            result.background = true;
        } else {
            result.profiles = name != QLatin1String("no-profiles");
        }
    }
    return result;
}

QString Arguments::usage() {
    return QStringLiteral(
        "Usage: veltrim [--profiles | -p | --no-profiles] [--background] [arguments...]");
}

}  // namespace veltrim
