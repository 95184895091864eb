#include "json_file.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "json_text.h"

namespace corvane {

namespace fs = std::filesystem;

JsonFile::JsonFile(fs::path file, fs::path lockFile, Json empty,
                   std::function<bool(const Json&)> isValid)
    : _file(std::move(file)),
      _lockFile(std::move(lockFile)),
      _empty(std::move(empty)),
      _isValid(std::move(isValid)),
      _value(_empty) {}

JsonFile::Load JsonFile::load(std::string* reason) {
    auto now = platform::stamp(_file);
    if (_loadedOnce && now == _stamp) return Load::Loaded;
    if (!now) {
        _value = _empty;
        ++_generation;
        _stamp = std::nullopt;
        _loadedOnce = true;
        return Load::Loaded;
    }
    std::ifstream in(_file, std::ios::binary);
    // On Windows a file being replaced by another process cannot be opened for a moment.
    for (int attempt = 0; !in && attempt < 20 && fs::exists(_file); ++attempt) {
        platform::sleepMilliseconds(10);
        in.clear();
        in.open(_file, std::ios::binary);
    }
    if (!in) {
        // Replaced or removed between the stamp and the open: take whatever is there now.
        if (!fs::exists(_file)) {
            _value = _empty;
            ++_generation;
            _stamp = std::nullopt;
            _loadedOnce = true;
            return Load::Loaded;
        }
        throw std::runtime_error("cannot read " + _file.string());
    }
    std::ostringstream content;
    content << in.rdbuf();
    Json parsed = parseJson(content.str(), reason);
    if (parsed.is_discarded()) return Load::Damaged;
    if (!_isValid(parsed)) {
        *reason = "unexpected content";
        return Load::Damaged;
    }
    _value = std::move(parsed);
    ++_generation;
    _stamp = now;
    _loadedOnce = true;
    return Load::Loaded;
}

const Json& JsonFile::current() {
    std::string reason;
    if (load(&reason) == Load::Damaged) recoverDamaged(reason);
    return _value;
}

void JsonFile::recoverDamaged(std::string reason) {
    fs::create_directories(_lockFile.parent_path());
    platform::FileLock lock(_lockFile);
    // Another process may have repaired or replaced it meanwhile.
    _loadedOnce = false;
    if (load(&reason) == Load::Damaged) moveAside(reason);
}

void JsonFile::moveAside(const std::string& reason) {
    fs::path target = _file;
    target += ".corrupt";
    for (int n = 1; fs::exists(target); ++n) {
        target = _file;
        target += ".corrupt." + std::to_string(n);
    }
    fs::rename(_file, target);
    std::cerr << "corvane: store file " << _file.string() << " is damaged (" << reason
              << "); moved aside to " << target.string() << " and starting empty" << std::endl;
    _value = _empty;
    ++_generation;
    _stamp = std::nullopt;
    _loadedOnce = true;
}

void JsonFile::removeStaleTemps() {
    // Only called under the lock: every writer holds it, so any temp file left is from a process
    // that died while writing.
    const std::string prefix = _file.filename().string() + ".tmp.";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(_file.parent_path(), error)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove(entry.path(), error);
    }
}

bool JsonFile::modify(const std::function<bool(Json&)>& change) {
    fs::create_directories(_lockFile.parent_path());
    platform::FileLock lock(_lockFile);
    std::string reason;
    if (load(&reason) == Load::Damaged) moveAside(reason);
    Json next = _value;
    if (!change(next)) return false;
    removeStaleTemps();
    platform::writeAtomically(_file, next.dump(1, '\t'));
    _value = std::move(next);
    ++_generation;
    _stamp = platform::stamp(_file);
    return true;
}

}  // namespace corvane
