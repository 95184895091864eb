/*
 * Caches one JSON document from a store file and reads it again only when the file's stamp differs
 * from the one recorded. load reads, parses and validates; current uses it and, on damage, retries
 * under the lock before moving the file aside; modify holds the lock across reading, changing and
 * writing. Every replacement of the cached value raises _generation, and _stamp records which file
 * version the value came from.
 */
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
    // After the first load, an unchanged stamp keeps the cached value; a file still missing
    // matches too, since both stamps are empty.
    if (_loadedOnce && now == _stamp) return Load::Loaded;
    // A missing file is the empty document, not damage.
    if (!now) {
        _value = _empty;
        ++_generation;
        _stamp = std::nullopt;
        _loadedOnce = true;
        return Load::Loaded;
    }
    // Opened so that another process may replace the file meanwhile (on Windows a reader that
    // does not share deletion makes every replace fail while it reads); the stamp is the one of
    // the version read.
    auto content = platform::readFile(_file);
    if (!content) {
        // Removed between the stamp and the open: take whatever is there now.
        _value = _empty;
        ++_generation;
        _stamp = std::nullopt;
        _loadedOnce = true;
        return Load::Loaded;
    }
    // The stamp taken on the open handle replaces the earlier one, so a file replaced between the
    // two calls is recorded as the version actually read.
    now = content->stamp;
    Json parsed = parseJson(content->bytes, reason);
    // On damage the cached value, stamp and _loadedOnce stay as they were, so the next call reads
    // the file again.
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

fs::path moveAside(const fs::path& file) {
    fs::path target = file;
    target += ".corrupt";
    // Takes the first free name, for example .corrupt.2 when .corrupt and .corrupt.1 exist.
    for (int n = 1; fs::exists(target); ++n) {
        target = file;
        target += ".corrupt." + std::to_string(n);
    }
    fs::rename(file, target);
    return target;
}

void removeStaleTemps(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".tmp.";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), error)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove(entry.path(), error);
    }
}

void JsonFile::moveAside(const std::string& reason) {
    const fs::path target = corvane::moveAside(_file);
    std::cerr << "corvane: store file " << _file.string() << " is damaged (" << reason
              << "); moved aside to " << target.string() << " and starting empty" << std::endl;
    _value = _empty;
    ++_generation;
    _stamp = std::nullopt;
    _loadedOnce = true;
}

bool JsonFile::modify(const std::function<bool(Json&)>& change) {
    fs::create_directories(_lockFile.parent_path());
    platform::FileLock lock(_lockFile);
    std::string reason;
    if (load(&reason) == Load::Damaged) moveAside(reason);
    // The change works on a copy, so a false return or a throwing write leaves the cached document
    // unchanged.
    Json next = _value;
    if (!change(next)) return false;
    removeStaleTemps(_file);
    platform::writeAtomically(_file, next.dump(1, '\t'));
    _value = std::move(next);
    ++_generation;
    // Recording the stamp of this process's own write keeps the next current() from reading it
    // again.
    _stamp = platform::stamp(_file);
    return true;
}

}  // namespace corvane
