// The stored profiles: the JSON text the application saved for each id, in first-saved order.
//
// profiles.json holds them as of its last rewrite, profiles.journal the saves and deletes since,
// one line each. Once profiles.json has grown past a few profiles, a change appends its line and
// flushes it, so n saves cost their own bytes and not n rewrites of every profile; once the
// journal outgrows profiles.json, the next change rewrites profiles.json whole and empties the
// journal, which keeps the rewrites' cost in proportion to the bytes saved.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform.h"

namespace corvane {

// The first line of a journal written for the profiles.json whose content is `base`: a journal
// applies only to that exact file, so a profiles.json replaced by any other means (by hand, a
// rewrite the journal's reset did not follow) leaves a journal that is ignored.
std::string journalHeaderFor(std::string_view base);

class ProfileStore {
public:
    explicit ProfileStore(const std::filesystem::path& home);

    // The stored texts as one JSON array text, or none when nothing is stored.
    std::optional<std::string> listText();
    // Adds or replaces the profile `id`; false when `text` is not a JSON object. Saving the text
    // already stored writes nothing.
    bool save(std::int32_t id, const std::string& text);
    // False when no profile has that id.
    bool remove(std::int32_t id);

    // Tests only: called by every read between reading profiles.json and reading the journal,
    // where another process's rewrite is the hardest to notice. Empty: none.
    static void setReadPauseForTests(std::function<void()> pause);

private:
    struct Entry {
        std::int64_t id;
        std::string text;
    };
    enum class Read { Current, Again, BaseDamaged, JournalDamaged };

    // Brings the profiles held here up to the files; under the lock when `locked`.
    void refresh(bool locked);
    Read readFiles(std::string* reason);
    Read loadBase(std::string* reason);
    Read readJournal(std::string* reason);
    // Moves the damaged files aside, after writing what a damaged journal's first lines changed
    // into profiles.json.
    void setAsideDamaged(Read damage, const std::string& reason);
    // Makes the next read start from the files again.
    void forget();

    // Runs `change` on the profiles freshly read under the lock and, when it changed them, writes
    // `line` to the journal (or rewrites profiles.json). Returns what `change` returned.
    bool commit(const std::string& line, const std::function<bool()>& change);
    void append(const std::string& line);
    void compact();
    // Rewrites profiles.json with the profiles held here, as a file no journal on disk applies to.
    void writeBase();
    // Writes `bytes` after the first `keep` bytes of the journal; a missing one is created durably.
    void writeJournal(std::uint64_t keep, const std::string& bytes);

    const Entry* find(std::int64_t id) const;
    void put(std::int64_t id, std::string text);
    bool erase(std::int64_t id);

    std::filesystem::path _base;
    std::filesystem::path _journal;
    std::filesystem::path _lockFile;

    std::list<Entry> _entries;
    // The first entry of each id (a hand-written profiles.json may repeat one).
    std::unordered_map<std::int64_t, std::list<Entry>::iterator> _index;
    bool _repeatedIds = false;

    bool _loaded = false;
    std::optional<platform::FileStamp> _baseStamp;  // none: there is no profiles.json
    std::uint64_t _baseSize = 0;
    std::string _journalHeader;  // the header a journal of the base read must start with
    std::uint64_t _journalFile = 0;
    // Bytes of the journal applied: its header and the whole lines after it; 0 when none (no
    // journal, one of another base, or a torn header), and then a writer starts it afresh.
    std::uint64_t _journalRead = 0;
};

}  // namespace corvane
