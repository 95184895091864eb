#include "profile_store.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "json_file.h"
#include "json_text.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

// A profiles.json smaller than this is rewritten on every change: that costs little more than a
// journal line, and a store of a few profiles stays one file, as earlier versions wrote it.
constexpr std::uint64_t kJournalFloor = 16 * 1024;

// Longer than any journal header ({"base_bytes":<20 digits>,"base_fnv1a":"<16 hex>"}).
constexpr std::uint64_t kHeaderLimit = 128;

// How often a read that raced a rewrite by another process starts again before it takes the lock.
constexpr int kUnlockedAttempts = 5;

// {"profiles": [{"id": 1, "json": "<text as saved>"}, ...]}: the texts are kept verbatim so a
// "get" gives back exactly what was saved. Every text must be one a "save" accepts: a "get" that
// served anything else would fail the application's start-up.
bool isValidDocument(const Json& document) {
    if (!document.is_object() || !document.contains("profiles") ||
        !document["profiles"].is_array()) {
        return false;
    }
    for (const auto& entry : document["profiles"]) {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number_integer() ||
            !entry.contains("json") || !entry["json"].is_string() ||
            !isJsonObjectText(entry["json"].get_ref<const std::string&>())) {
            return false;
        }
    }
    return true;
}

// One journal line: {"save":<id>,"json":"<text as saved>"} or {"delete":<id>}.
struct Change {
    std::int64_t id = 0;
    std::optional<std::string> text;  // none: a delete
};

std::optional<Change> parseChange(std::string_view line) {
    std::string problem;
    Json parsed = parseJson(line, &problem);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    if (parsed.size() == 2 && parsed.contains("save") && parsed["save"].is_number_integer() &&
        parsed.contains("json") && parsed["json"].is_string() &&
        isJsonObjectText(parsed["json"].get_ref<const std::string&>())) {
        return Change{parsed["save"].get<std::int64_t>(),
                      std::move(parsed["json"].get_ref<std::string&>())};
    }
    if (parsed.size() == 1 && parsed.contains("delete") && parsed["delete"].is_number_integer()) {
        return Change{parsed["delete"].get<std::int64_t>(), std::nullopt};
    }
    return std::nullopt;
}

// FNV-1a: cheap, and any rewrite that is not byte for byte the same file changes it.
std::uint64_t fingerprint(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::function<void()>& readPause() {
    static std::function<void()> pause;
    return pause;
}

}  // namespace

std::string journalHeaderFor(std::string_view base) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fingerprint(base)));
    return "{\"base_bytes\":" + std::to_string(base.size()) + ",\"base_fnv1a\":\"" + hash + "\"}\n";
}

ProfileStore::ProfileStore(const fs::path& home)
    : _base(home / "profiles.json"),
      _journal(home / "profiles.journal"),
      _lockFile(home / ".lock") {}

std::optional<std::string> ProfileStore::listText() {
    refresh(false);
    if (_entries.empty()) return std::nullopt;
    std::string text = "[";
    for (const auto& entry : _entries) {
        if (text.size() > 1) text += ",";
        text += entry.text;
    }
    text += "]";
    return text;
}

bool ProfileStore::save(std::int32_t id, const std::string& text) {
    // The application writes every profile back at start; an unchanged one must cost no write
    // and, with many profiles, little else. A stored text was valid when it was saved.
    refresh(false);
    if (const Entry* stored = find(id); stored && stored->text == text) return true;
    if (!isJsonObjectText(text)) return false;
    commit(Json{{"save", id}, {"json", text}}.dump() + "\n", [&] {
        if (const Entry* stored = find(id); stored && stored->text == text) return false;
        put(id, text);
        return true;
    });
    return true;
}

bool ProfileStore::remove(std::int32_t id) {
    return commit(Json{{"delete", id}}.dump() + "\n", [&] { return erase(id); });
}

const ProfileStore::Entry* ProfileStore::find(std::int64_t id) const {
    auto it = _index.find(id);
    return it == _index.end() ? nullptr : &*it->second;
}

void ProfileStore::put(std::int64_t id, std::string text) {
    if (auto it = _index.find(id); it != _index.end()) {
        it->second->text = std::move(text);
        return;
    }
    _entries.push_back(Entry{id, std::move(text)});
    _index.emplace(id, std::prev(_entries.end()));
}

bool ProfileStore::erase(std::int64_t id) {
    auto it = _index.find(id);
    if (it == _index.end()) return false;
    _entries.erase(it->second);
    _index.erase(it);
    if (_repeatedIds) {
        for (auto entry = _entries.begin(); entry != _entries.end(); ++entry) {
            if (entry->id == id) {
                _index.emplace(id, entry);
                break;
            }
        }
    }
    return true;
}

void ProfileStore::forget() {
    _loaded = false;
}

void ProfileStore::refresh(bool locked) {
    std::string reason;
    Read read = readFiles(&reason);
    // Another process rewrote profiles.json while this one read the journal: read again.
    for (int attempt = 1; read == Read::Again && !locked && attempt < kUnlockedAttempts;
         ++attempt) {
        forget();
        read = readFiles(&reason);
    }
    if (read == Read::Current) return;
    std::optional<platform::FileLock> lock;
    if (!locked) {
        fs::create_directories(_lockFile.parent_path());
        lock.emplace(_lockFile);
    }
    // Under the lock the files stay as they are while they are read. A damaged file seen before
    // may have been repaired or replaced by another process meanwhile.
    forget();
    read = readFiles(&reason);
    if (read == Read::BaseDamaged || read == Read::JournalDamaged) {
        setAsideDamaged(read, reason);
        forget();
        read = readFiles(&reason);
    }
    if (read != Read::Current) {
        throw std::runtime_error("the profile store changed while it was locked: " +
                                 _base.string());
    }
}

void ProfileStore::setReadPauseForTests(std::function<void()> pause) {
    readPause() = std::move(pause);
}

ProfileStore::Read ProfileStore::readFiles(std::string* reason) {
    if (!_loaded || platform::stamp(_base) != _baseStamp) {
        const Read read = loadBase(reason);
        if (read != Read::Current) return read;
    }
    if (readPause()) readPause()();
    const Read read = readJournal(reason);
    if (read != Read::Current) return read;
    // A rewrite replaces profiles.json first and then empties the journal and starts it again, so
    // what was seen of the journal belongs to the profiles.json read only while that is still
    // there. Otherwise it could be the new journal's bytes, or none where the old journal had
    // lines, which would answer an older state than one already acknowledged.
    if (platform::stamp(_base) != _baseStamp) return Read::Again;
    return Read::Current;
}

ProfileStore::Read ProfileStore::loadBase(std::string* reason) {
    _entries.clear();
    _index.clear();
    _repeatedIds = false;
    _journalFile = 0;
    _journalRead = 0;
    _loaded = false;
    auto content = platform::readFile(_base);
    if (!content) {
        _baseStamp.reset();
        _baseSize = 0;
        _journalHeader.clear();
        _loaded = true;
        return Read::Current;
    }
    Json parsed = parseJson(content->bytes, reason);
    if (parsed.is_discarded()) return Read::BaseDamaged;
    if (!isValidDocument(parsed)) {
        *reason = "unexpected content";
        return Read::BaseDamaged;
    }
    for (auto& entry : parsed["profiles"]) {
        const auto id = entry["id"].get<std::int64_t>();
        _entries.push_back(Entry{id, std::move(entry["json"].get_ref<std::string&>())});
        if (!_index.emplace(id, std::prev(_entries.end())).second) _repeatedIds = true;
    }
    _baseStamp = content->stamp;
    _baseSize = content->bytes.size();
    _journalHeader = journalHeaderFor(content->bytes);
    _loaded = true;
    return Read::Current;
}

ProfileStore::Read ProfileStore::readJournal(std::string* reason) {
    // Without profiles.json the store is empty: the first change writes it, not the journal.
    if (!_baseStamp) return Read::Current;
    if (_journalRead == 0) {
        auto header = platform::readFile(_journal, 0, _journalHeader.size());
        // None, torn, or written for another profiles.json: nothing of it applies.
        if (!header || header->bytes != _journalHeader) return Read::Current;
        _journalFile = header->stamp.file;
        _journalRead = _journalHeader.size();
    }
    auto content = platform::readFile(_journal, _journalRead);
    if (!content || content->stamp.file != _journalFile || content->stamp.size < _journalRead) {
        // Moved aside or replaced by another process: read both files again.
        return Read::Again;
    }
    const std::string_view bytes = content->bytes;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t end = bytes.find('\n', done);
        // The last line is being written, or was torn by a process killed while writing it: it
        // was never acknowledged, and the next writer cuts it off.
        if (end == std::string_view::npos) break;
        auto change = parseChange(bytes.substr(done, end - done));
        if (!change) {
            // Only the last line can be torn (power lost before its flush); one before it was
            // acknowledged once, so the file was damaged.
            if (end + 1 == bytes.size()) break;
            *reason = "line at byte " + std::to_string(_journalRead + done) + " is not a change";
            return Read::JournalDamaged;
        }
        if (change->text) {
            put(change->id, std::move(*change->text));
        } else {
            erase(change->id);
        }
        done = end + 1;
    }
    _journalRead += done;
    return Read::Current;
}

void ProfileStore::setAsideDamaged(Read damage, const std::string& reason) {
    if (damage == Read::JournalDamaged) {
        // The lines before the damaged one were acknowledged: profiles.json takes them before the
        // journal goes aside. Killed in between, the journal no longer matches profiles.json.
        writeBase();
    }
    std::vector<fs::path> damaged;
    if (damage == Read::BaseDamaged) damaged.push_back(_base);
    // A journal's changes apply to its own profiles.json only: they go aside with it.
    if (fs::exists(_journal)) damaged.push_back(_journal);
    for (const auto& file : damaged) {
        const fs::path target = moveAside(file);
        std::cerr << "corvane: store file " << file.string() << " is damaged ("
                  << (file == _journal && damage == Read::BaseDamaged
                          ? "it belongs to the damaged " + _base.filename().string()
                          : reason)
                  << "); moved aside to " << target.string()
                  << (damage == Read::BaseDamaged ? " and starting empty"
                                                  : ", the changes before that line kept")
                  << std::endl;
    }
}

bool ProfileStore::commit(const std::string& line, const std::function<bool()>& change) {
    fs::create_directories(_lockFile.parent_path());
    platform::FileLock lock(_lockFile);
    refresh(true);
    if (!change()) return false;
    // Left by a process killed while rewriting; none is in use while the lock is held.
    removeStaleTemps(_base);
    removeStaleTemps(_journal);
    try {
        const std::uint64_t journalSize =
            (_journalRead == 0 ? _journalHeader.size() : _journalRead) + line.size();
        if (!_baseStamp || _baseSize < kJournalFloor || journalSize > _baseSize) {
            compact();
        } else {
            append(line);
        }
    } catch (...) {
        // The change is in memory but maybe not on disk: the files decide.
        forget();
        throw;
    }
    return true;
}

void ProfileStore::append(const std::string& line) {
    if (_journalRead == 0) {
        writeJournal(0, _journalHeader + line);
    } else {
        writeJournal(_journalRead, line);
    }
}

void ProfileStore::writeJournal(std::uint64_t keep, const std::string& bytes) {
    platform::FileStamp written;
    if (keep == 0 && !fs::exists(_journal)) {
        // A new file's name has to reach the disk as well as its bytes.
        platform::writeAtomically(_journal, bytes);
        auto created = platform::stamp(_journal);
        if (!created) throw std::runtime_error("cannot find " + _journal.string());
        written = *created;
    } else {
        written = platform::writeAt(_journal, keep, bytes);
    }
    _journalFile = written.file;
    _journalRead = keep + bytes.size();
}

void ProfileStore::writeBase() {
    std::string text = "{\"profiles\":[";
    bool first = true;
    for (const auto& entry : _entries) {
        text += first ? "\n" : ",\n";
        first = false;
        text +=
            "{\"id\":" + std::to_string(entry.id) + ",\"json\":" + Json(entry.text).dump() + "}";
    }
    text += "\n]}\n";
    // The journal on disk must not apply to the new file: when the changes since the last rewrite
    // cancel out (a profile saved and deleted again), the new text would be the bytes that journal
    // was written for, and a kill before it is emptied would bring them back. One more newline
    // makes it another file.
    std::string header = journalHeaderFor(text);
    if (auto start = platform::readFile(_journal, 0, kHeaderLimit)) {
        const std::size_t end = start->bytes.find('\n');
        if (end != std::string::npos &&
            header == std::string_view(start->bytes).substr(0, end + 1)) {
            text += "\n";
            header = journalHeaderFor(text);
        }
    }
    platform::writeAtomically(_base, text);
    _baseStamp = platform::stamp(_base);
    _baseSize = text.size();
    _journalHeader = std::move(header);
    _journalRead = 0;
}

void ProfileStore::compact() {
    writeBase();
    // The change is on disk now. The journal left behind belongs to the old file and is ignored
    // by every reader; emptying it here saves them reading it.
    try {
        if (auto journal = platform::stamp(_journal); journal && journal->size > 0) {
            platform::writeAt(_journal, 0, "");
        }
    } catch (const std::exception& error) {
        std::cerr << "corvane: cannot empty " << _journal.string() << ": " << error.what()
                  << std::endl;
    }
}

}  // namespace corvane
