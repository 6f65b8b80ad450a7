// Replacing a file so that a reader, or a crash, sees either the old file
// or the whole new one, never a part.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <sys/types.h>

// Writes the new contents through `fill` into a fresh file ".NAME.tmp" next
// to `target` NAME, forces it to disk and renames it over `target`. `mode`
// gives the new file's permission bits; without it they are 0666 less the
// umask. `fill` returns false with errno set when it cannot write
// everything. On failure the temporary file is gone, `target` is as it was,
// errno tells why, and the result is false.
//
// Replacements in one directory take turns (a lock on the directory, which
// ends with the process). A process killed half way leaves its temporary
// file behind; the next replacement of the same target removes it first.
bool ReplaceFileAtomically(const std::string& target, std::optional<mode_t> mode,
                           const std::function<bool(int fd)>& fill);

// Several files of one directory replaced together: each new file is put
// beside its target first, then Commit forces them all to disk at once and
// renames them over their targets. Nothing is in place before Commit; a
// batch dropped uncommitted removes its temporary files.
class ReplacementBatch {
public:
    ReplacementBatch() = default;
    ReplacementBatch(const ReplacementBatch&) = delete;
    ReplacementBatch& operator=(const ReplacementBatch&) = delete;
    ~ReplacementBatch();

    // The new file's contents come from `source`: a second link to it when
    // both lie on one file system (no bytes are copied; the source must not
    // change afterwards), else a copy. False with errno set on failure.
    bool AddCopyOf(const std::string& source, const std::string& target);
    // Syncs and renames; false with errno set at the first rename that
    // fails.
    bool Commit();

private:
    struct Pending {
        std::string temporary;
        std::string target;
    };
    std::vector<Pending> pending_;
};
