#include "version_reader.h"

#include "utils/errors.h"

namespace veltrim {

namespace {

struct VersionState {
    VersionReader::ReadFn read;
    bool known = false;
    std::optional<QString> text;
};

VersionState& state() {
    static VersionState instance;
    return instance;
}

}  // namespace

void VersionReader::registerReader(ReadFn read) {
    if (!read) throw orrisk::ArgumentError("The version reader is empty");
    state().read = std::move(read);
}

std::optional<QString> VersionReader::versionText() {
    VersionState& s = state();
    // Not known until a reader exists: asking early must not pin "no version" for the whole run.
    if (!s.known && s.read) {
        const std::optional<std::string> version = s.read();
        if (version && !version->empty()) s.text = versionTextFor(*version);
        s.known = true;
    }
    return s.text;
}

QString VersionReader::versionTextFor(const std::string& productVersion) {
    const auto plus = productVersion.find('+');
    return QStringLiteral("v") + QString::fromStdString(productVersion.substr(0, plus));
}

}  // namespace veltrim
