/*
 * Works out which directory trees a power cut could leave behind, given a starting tree and the
 * file system calls made on it. ReadRecord and TreeOf supply these inputs, and AsWindowsCalls can
 * turn the calls into those of a Windows run. ExploreCrashStates replays the calls once to tie
 * data changes to file numbers, finds the call that makes each change durable, and then rebuilds
 * the tree for each moment of the cut with varying selections of the changes not yet durable. The
 * starting tree must be the one from just before the first call, or names resolve to the wrong
 * files.
 */
#include "CrashStates.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <unordered_set>

namespace powercut {
namespace {

namespace fs = std::filesystem;

// Larger than any moment of the cut, so a change that no call makes durable counts as open at all
// of them.
constexpr size_t kNever = std::numeric_limits<size_t>::max();
constexpr uint64_t kSector = 512;

// ReadRecord skips a line whose first word is not a key here.
const std::map<std::string, Call::Kind> kKinds = {
    {"create", Call::Create}, {"write", Call::Write},   {"truncate", Call::Truncate}, {"fsync", Call::Fsync},
    {"syncfs", Call::SyncFs}, {"rename", Call::Rename}, {"link", Call::Link},         {"unlink", Call::Unlink},
    {"mkdir", Call::Mkdir},   {"rmdir", Call::Rmdir},
};

// An empty line gives no parts at all, which ReadRecord relies on to skip it.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> parts;
    std::istringstream in(line);
    for (std::string part; std::getline(in, part, '\t');)
        parts.push_back(part);
    return parts;
}

// A path without a slash comes back unchanged, because substr then takes the whole string.
std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A call with the file it touched, found by replaying the record in full.
struct Op {
    Call call;
    // Stays 0 for the other calls, and is Tree::kDirectory for the sync of a directory. File
    // numbers start at 1, so 0 stands for no file.
    int inode = 0;               // the file written, truncated, created or synced
    bool syncsDirectory = false;  // an Fsync of a directory
    std::vector<std::string> names;  // the names a change of names changes

    bool changesNames() const
    {
        return call.kind == Call::Create || call.kind == Call::Rename || call.kind == Call::Link ||
               call.kind == Call::Unlink || call.kind == Call::Mkdir || call.kind == Call::Rmdir;
    }
    bool changesData() const { return call.kind == Call::Write || call.kind == Call::Truncate; }
};

// A missing name is not a directory, so a change below a directory whose creation was lost finds
// no parent.
bool isDirectory(const Tree& tree, const std::string& path)
{
    const auto found = tree.names.find(path);
    return found != tree.names.end() && found->second == Tree::kDirectory;
}

bool hasEntriesUnder(const Tree& tree, const std::string& directory)
{
    // The slash belongs to the key: for "/t/a" the search starts at "/t/a/" and does not take
    // "/t/ab" for an entry. The names are sorted, so looking at the first one is enough.
    const auto first = tree.names.lower_bound(directory + "/");
    return first != tree.names.end() && first->first.compare(0, directory.size() + 1, directory + "/") == 0;
}

// Applies `op` to `tree` as far as the tree allows: a change whose source
// is gone, or whose directory is, leaves it as it is.
void apply(Tree& tree, const Op& op, const std::string* bytes = nullptr)
{
    // When `bytes` is given it replaces the content of a write at the same offset; this is how
    // torn and zeroed writes are made. Other calls ignore it.
    const Call& call = op.call;
    switch (call.kind) {
    case Call::Create:
        if (isDirectory(tree, parentOf(call.path)) && tree.names.count(call.path) == 0) {
            tree.names[call.path] = op.inode;
            tree.inodes.emplace(op.inode, std::string());
        }
        break;
    case Call::Write: {
        // Found by number, not by name, so the data is kept even if the file's creation was lost.
        // The caller drops files without a name at the end.
        std::string& content = tree.inodes[op.inode];
        const std::string& written = bytes ? *bytes : call.bytes;
        // A write past the end fills the gap with NUL bytes: 4 bytes written at offset 8 of an
        // empty file make it 12 bytes long.
        if (content.size() < call.offset + written.size())
            content.resize(call.offset + written.size());
        content.replace(call.offset, written.size(), written);
        break;
    }
    case Call::Truncate:
        // Shortens the file, or lengthens it with NUL bytes.
        tree.inodes[op.inode].resize(call.offset);
        break;
    case Call::Rename: {
        const auto from = tree.names.find(call.path);
        // A file at the target is replaced, while a directory there stops the rename.
        if (from == tree.names.end() || !isDirectory(tree, parentOf(call.to)) || isDirectory(tree, call.to))
            break;
        if (from->second == Tree::kDirectory) {
            // The entries below move with their directory: renaming "/t/a" to "/t/b" turns
            // "/t/a/x" into "/t/b/x". The new names are inserted after the loop, so that it cannot
            // meet them.
            std::vector<std::pair<std::string, int>> moved;
            for (auto at = tree.names.lower_bound(call.path + "/");
                 at != tree.names.end() && at->first.compare(0, call.path.size() + 1, call.path + "/") == 0;)
            {
                moved.emplace_back(call.to + at->first.substr(call.path.size()), at->second);
                at = tree.names.erase(at);
            }
            tree.names.insert(moved.begin(), moved.end());
        }
        // Read before the erase, which ends `from`. The changes to other entries above leave a map
        // iterator valid.
        const int inode = from->second;
        tree.names.erase(call.path);
        tree.names[call.to] = inode;
        break;
    }
    case Call::Link: {
        const auto from = tree.names.find(call.path);
        if (from != tree.names.end() && from->second != Tree::kDirectory && tree.names.count(call.to) == 0 &&
            isDirectory(tree, parentOf(call.to)))
            tree.names[call.to] = from->second;
        // Both names now hold one number, so a later write shows under either.
        break;
    }
    case Call::Unlink: {
        const auto found = tree.names.find(call.path);
        if (found != tree.names.end() && found->second != Tree::kDirectory)
            tree.names.erase(found);
        break;
    }
    case Call::Rmdir:
        // If the removal of an entry was lost, the directory is not empty and has to stay.
        if (isDirectory(tree, call.path) && !hasEntriesUnder(tree, call.path))
            tree.names.erase(call.path);
        break;
    case Call::Mkdir:
        if (isDirectory(tree, parentOf(call.path)) && tree.names.count(call.path) == 0)
            tree.names[call.path] = Tree::kDirectory;
        break;
    case Call::Fsync:
    case Call::SyncFs:
        break;
    }
}

// The record replayed in full on `before`: each call with its file.
std::vector<Op> resolve(const Tree& before, const std::vector<Call>& calls)
{
    Tree live = before;
    // One above the highest number in use, since the map is sorted by number. New files therefore
    // never share a number with those of `before`.
    int nextInode = before.inodes.empty() ? 1 : before.inodes.rbegin()->first + 1;
    std::vector<Op> ops;
    for (const Call& call : calls) {
        Op op{call, 0, false, {}};
        const auto named = live.names.find(call.path);
        const int inode = named == live.names.end() ? 0 : named->second;
        switch (call.kind) {
        case Call::Create:
            op.inode = nextInode++;
            op.names = {call.path};
            break;
        case Call::Write:
        case Call::Truncate:
            // A file no longer named (0) can be found by no one.
            op.inode = std::max(inode, 0);
            break;
        case Call::Fsync:
            op.syncsDirectory = inode == Tree::kDirectory;
            op.inode = inode;
            break;
        case Call::Rename:
        case Call::Link:
            op.names = {call.path, call.to};
            break;
        default:
            op.names = {call.path};
        }
        // Applied before the next call is looked at, so names are resolved as they stood at that
        // moment. After a rename of "a.tmp" to "a", a sync of "a" finds the number given to
        // "a.tmp" at its creation.
        apply(live, op);
        ops.push_back(op);
    }
    return ops;
}

// Whether `later` depends on `earlier`: they change the same name, `earlier` made the directory
// that `later` changes an entry in, or `later` removes the directory that `earlier` changed an
// entry in. The order of the arguments matters.
bool sharesName(const Op& earlier, const Op& later)
{
    for (const std::string& a : earlier.names)
        for (const std::string& b : later.names)
            if (a == b || (earlier.call.kind == Call::Mkdir && parentOf(b) == a) ||
                (later.call.kind == Call::Rmdir && parentOf(a) == b))
                return true;
    return false;
}

// The index of the first call that makes ops[j] durable, or kNever.
std::vector<size_t> coveringSyncs(const std::vector<Op>& ops, Rules rules)
{
    std::vector<size_t> cover(ops.size(), kNever);
    for (size_t j = 0; j < ops.size(); ++j) {
        const Op& op = ops[j];
        // Syncs change nothing themselves and keep kNever.
        if (!op.changesNames() && !op.changesData())
            continue;
        if (rules == Rules::WindowsNtfs) {
            // The search starts at j itself, because a rename makes its own change durable and all
            // earlier changes of names with it. Data needs a sync of its own file. For create,
            // write and rename at 0, 1 and 2 with no sync, the create and the rename are covered
            // by 2 and the write by nothing: the name survives without its data.
            for (size_t s = j; s < ops.size() && cover[j] == kNever; ++s) {
                const Op& sync = ops[s];
                const bool flushesLog = sync.call.kind == Call::Fsync || sync.call.kind == Call::Rename;
                if (op.changesNames() ? flushesLog
                                      : sync.call.kind == Call::Fsync && sync.inode == op.inode)
                    cover[j] = s;
            }
            continue;
        }
        if (op.changesData()) {
            // Either the whole file system is synced or this very file; syncing its directory does
            // not save the data.
            for (size_t s = j + 1; s < ops.size() && cover[j] == kNever; ++s)
                if (ops[s].call.kind == Call::SyncFs ||
                    (ops[s].call.kind == Call::Fsync && !ops[s].syncsDirectory && ops[s].inode == op.inode))
                    cover[j] = s;
            continue;
        }
        // Every directory whose entries it changes must be synced.
        size_t latest = 0;
        // With the two directories of a rename synced at 5 and 8, the rename is durable from 8. If
        // one of them is never synced, kNever wins the max.
        for (const std::string& name : op.names) {
            size_t first = kNever;
            for (size_t s = j + 1; s < ops.size() && first == kNever; ++s)
                if (ops[s].call.kind == Call::Fsync && ops[s].syncsDirectory && ops[s].call.path == parentOf(name))
                    first = s;
            latest = std::max(latest, first);
        }
        size_t whole = kNever;
        for (size_t s = j + 1; s < ops.size() && whole == kNever; ++s)
            if (ops[s].call.kind == Call::SyncFs)
                whole = s;
        // A sync of the whole file system does the work of all the directory syncs, so the earlier
        // of the two ways counts. With 8 from the directories and a SyncFs at 7, the result is 7.
        cover[j] = std::min(latest, whole);
    }
    return cover;
}

using Choice = std::vector<bool>;  // over the uncovered changes of names, in order

// `choice` with every change it keeps joined by the earlier changes of the
// same names, which a file system keeps in order. Going from the last
// change back, a change joined is visited after the one that joined it.
Choice closed(Choice choice, const std::vector<size_t>& open, const std::vector<Op>& ops)
{
    // For create a, rename a to b and rename b to c, keeping only the last gives 001. It joins the
    // second through b, and the second joins the first through a: 011, then 111.
    for (size_t b = open.size(); b-- > 0;)
        if (choice[b])
            for (size_t a = 0; a < b; ++a)
                if (sharesName(ops[open[a]], ops[open[b]]))
                    choice[a] = true;
    return choice;
}

std::vector<Choice> nameChoices(const std::vector<size_t>& open, const std::vector<Op>& ops, Rules rules,
                                const Bounds& bounds, std::mt19937& random)
{
    const size_t count = open.size();
    // A set, because different selections often close to the same choice. Its sorted order also
    // keeps the result the same from run to run.
    std::set<Choice> choices;
    if (rules == Rules::WindowsNtfs) {
        // Names are kept in the order of the log, so only a beginning of the list can survive.
        // Three open changes give 000, 100, 110 and 111.
        for (size_t kept = 0; kept <= count; ++kept) {
            Choice choice(count, false);
            std::fill(choice.begin(), choice.begin() + static_cast<long>(kept), true);
            choices.insert(choice);
        }
        return {choices.begin(), choices.end()};
    }
    // Few enough to try every subset, with bit i standing for change i. The first test also keeps
    // the shift small.
    if (count < 16 && (size_t{1} << count) <= bounds.choicesPerPoint) {
        for (size_t bits = 0; bits < (size_t{1} << count); ++bits) {
            Choice choice(count);
            for (size_t i = 0; i < count; ++i)
                choice[i] = (bits >> i) & 1;
            choices.insert(closed(choice, open, ops));
        }
        return {choices.begin(), choices.end()};
    }
    // Too many to try: all kept, none kept, each change alone kept or alone
    // lost (with what it needs or what needs it), then random choices.
    choices.insert(Choice(count, true));
    choices.insert(Choice(count, false));
    // The limit is tested once per round and a round adds up to two choices, so the set can end
    // one above it.
    for (size_t i = 0; i < count && choices.size() < bounds.choicesPerPoint; ++i) {
        Choice alone(count, false);
        alone[i] = true;
        choices.insert(closed(alone, open, ops));
        Choice lost(count, true);
        lost[i] = false;
        // Later changes that share a name with the lost one go with it, since closed would join it
        // again through them.
        for (size_t b = i + 1; b < count; ++b)
            if (sharesName(ops[open[i]], ops[open[b]]))
                lost[b] = false;
        choices.insert(closed(lost, open, ops));
    }
    std::bernoulli_distribution keep(0.5);
    // Many draws may close to a choice already in the set, so the number of tries is limited too;
    // otherwise the loop might not end.
    for (size_t tries = 0; choices.size() < bounds.choicesPerPoint && tries < 4 * bounds.choicesPerPoint; ++tries) {
        Choice choice(count);
        for (size_t i = 0; i < count; ++i)
            choice[i] = keep(random);
        choices.insert(closed(choice, open, ops));
    }
    return {choices.begin(), choices.end()};
}

// How the uncovered data of one state are kept.
struct DataChoice {
    // Zeroed keeps the length a write gave the file but has NUL bytes in place of its data. Prefix
    // cuts short one file only.
    enum Kind { All, None, Zeroed, Prefix } kind = All;
    int inode = 0;        // Prefix: the file cut short; the others keep all
    size_t kept = 0;      // Prefix: how many of its uncovered writes are kept
    bool torn = false;    // Prefix: the last one kept only up to a sector
};

// The key by which equal trees are recognised. File numbers are left out, so trees with the same
// names and contents count as one state.
std::string serialized(const Tree& tree)
{
    std::string text;
    for (const auto& [path, inode] : tree.names) {
        text.append(path).append(1, '\0');
        if (inode == Tree::kDirectory)
            text.append("/");
        else
            text.append(tree.inodes.at(inode));
        text.append(1, '\0');
    }
    return text;
}

// The bytes of `write` that reach the disk when it is torn: those before
// its last sector boundary, or none.
std::string tornBytes(const Call& write)
{
    const uint64_t end = write.offset + write.bytes.size();
    // The 1 is subtracted so that a write ending on a boundary still loses its last sector: 1024
    // bytes at offset 0 keep 512. A write of 600 bytes at offset 500 ends at 1100, and the
    // boundary at 1024 leaves 524 bytes.
    const uint64_t boundary = (end - 1) / kSector * kSector;
    return boundary > write.offset ? write.bytes.substr(0, boundary - write.offset) : std::string();
}

}  // namespace

// Each call is a line of fields separated by tabs, and a write's line is followed by its raw
// bytes. A known call with too few fields throws from at().
std::vector<Call> ReadRecord(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<Call> calls;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> parts = fields(line);
        if (parts.empty() || kKinds.count(parts[0]) == 0)
            continue;
        Call call{kKinds.at(parts[0]), parts.size() > 1 ? parts[1] : "", "", 0, ""};
        if (call.kind == Call::Rename || call.kind == Call::Link)
            call.to = parts.at(2);
        if (call.kind == Call::Truncate)
            call.offset = std::stoull(parts.at(2));
        if (call.kind == Call::Write) {
            call.offset = std::stoull(parts.at(2));
            call.bytes.resize(std::stoull(parts.at(3)));
            // Read by count and not by line, because the data may hold line breaks. A break after
            // it gives an empty line, which is skipped.
            in.read(call.bytes.data(), static_cast<std::streamsize>(call.bytes.size()));
        }
        if (call.kind == Call::SyncFs)
            call.path.clear();
        calls.push_back(call);
    }
    return calls;
}

Tree TreeOf(const std::string& root)
{
    Tree tree;
    // The root is listed as well, or changes directly below it would find no parent directory. It
    // must be given without a closing slash, the form parentOf returns.
    tree.names[root] = Tree::kDirectory;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        paths.push_back(entry.path());
    // The iterator's order is not fixed; sorting gives the same file numbers each time.
    std::sort(paths.begin(), paths.end());
    int inode = 1;
    for (const fs::path& path : paths) {
        // The status is that of the entry itself, so symbolic links are neither followed nor
        // listed.
        if (fs::is_directory(fs::symlink_status(path))) {
            tree.names[path.string()] = Tree::kDirectory;
        } else if (fs::is_regular_file(fs::symlink_status(path))) {
            std::ifstream in(path, std::ios::binary);
            tree.inodes[inode] = std::string(std::istreambuf_iterator<char>(in), {});
            tree.names[path.string()] = inode++;
        }
    }
    return tree;
}

std::vector<Call> AsWindowsCalls(const Tree& before, const std::vector<Call>& calls)
{
    Tree live = before;
    std::vector<Call> windows;
    std::map<std::string, std::string> recordTemporaries;  // a temporary of the record's writer: the record
    // `live` runs along with the loop because the content of a renamed file is needed as it was at
    // that moment; resolve returns only the calls.
    for (const Op& op : resolve(before, calls)) {
        const Call& call = op.call;
        const std::string name = call.path.substr(call.path.rfind('/') + 1);
        const bool recordTemporary = name.rfind(".TAVROUpdate.ini.tmp", 0) == 0;
        if (recordTemporary && call.kind == Call::Create) {
            const std::string record = parentOf(call.path) + "/TAVROUpdate.ini";
            recordTemporaries[call.path] = record;
            // Creating the temporary becomes emptying the record itself, and the writes below go
            // straight into it. A cut in between can therefore leave an empty or partial record,
            // which the rename prevents elsewhere.
            windows.push_back({Call::Truncate, record, "", 0, ""});
        } else if (recordTemporary) {
            const auto record = recordTemporaries.find(call.path);
            if (call.kind == Call::Write && record != recordTemporaries.end())
                windows.push_back({Call::Write, record->second, "", call.offset, call.bytes});
            // Its sync, its rename over the record and its removal have no
            // counterpart: the system's profile writer changes the record
            // itself and flushes nothing.
        } else if (call.kind == Call::Rename && endsWith(call.to, ".tavro-new")) {
            const auto source = live.names.find(call.path);
            const std::string bytes = source == live.names.end() ? "" : live.inodes[source->second];
            // The rename becomes a new file with the source's content, synced at once. The source
            // keeps its name.
            windows.push_back({Call::Create, call.to, "", 0, ""});
            windows.push_back({Call::Write, call.to, "", 0, bytes});
            windows.push_back({Call::Fsync, call.to, "", 0, ""});
        } else if (call.kind == Call::SyncFs || (call.kind == Call::Fsync && op.syncsDirectory)) {
            // MakeCopiesDurable and MakeMovesDurable do nothing on Windows.
        } else {
            windows.push_back(call);
        }
        // Comes last, since the rename above still has to find its source under the old name.
        apply(live, op);
    }
    return windows;
}

Exploration ExploreCrashStates(const Tree& before, const std::vector<Call>& calls, Rules rules, const Bounds& bounds)
{
    const std::vector<Op> ops = resolve(before, calls);
    const std::vector<size_t> cover = coveringSyncs(ops, rules);
    // A fixed seed makes the random choices, and so the states found, repeatable.
    std::mt19937 random(bounds.seed);
    Exploration exploration;
    std::unordered_set<std::string> seen;

    // Builds one state from `before` as if the power went after the first `point` calls, and keeps
    // it if no equal tree was seen. Such a tree stays listed under the moment that produced it
    // first.
    const auto build = [&](size_t point, const std::vector<size_t>& open, const Choice& names, const DataChoice& data) {
        Tree tree = before;
        std::map<int, size_t> writesKept;  // uncovered data changes kept so far, by file
        size_t nextOpen = 0;
        for (size_t j = 0; j < point; ++j) {
            const Op& op = ops[j];
            // Strictly less: the call at index `point` has not been made yet, so it cannot have
            // saved anything.
            const bool durable = cover[j] < point;
            if (op.changesNames()) {
                // `open` is in ascending order and is walked along with j. The index moves on only
                // when the entry for j is met, so `names` must have one value for each entry of
                // `open`.
                const bool chosen = nextOpen < open.size() && open[nextOpen] == j && names[nextOpen++];
                if (durable || chosen)
                    apply(tree, op);
            } else if (op.changesData() && !durable) {
                if (data.kind == DataChoice::None)
                    continue;
                if (data.kind == DataChoice::Zeroed) {
                    // A truncation has no bytes, and apply ignores the argument for it, so it
                    // takes effect as usual.
                    const std::string zeros(op.call.bytes.size(), '\0');
                    apply(tree, op, &zeros);
                    continue;
                }
                if (data.kind == DataChoice::Prefix && op.inode == data.inode) {
                    // Counts the truncations of the file as well as its writes. With `kept` at 2,
                    // those with index 0 and 1 are applied and the rest dropped; with `torn`,
                    // index 1 is cut at a sector if it is a write.
                    const size_t index = writesKept[op.inode]++;
                    if (index >= data.kept)
                        continue;
                    if (data.torn && index + 1 == data.kept && op.call.kind == Call::Write) {
                        const std::string torn = tornBytes(op.call);
                        apply(tree, op, &torn);
                        continue;
                    }
                }
                apply(tree, op);
            } else {
                apply(tree, op);
            }
        }
        // Files no name leads to are gone with the power.
        std::map<int, std::string> reachable;
        for (const auto& [path, inode] : tree.names)
            if (inode != Tree::kDirectory)
                reachable[inode] = tree.inodes[inode];
        tree.inodes = std::move(reachable);
        // Counted before equal trees are dropped, so it can be larger than the number of states.
        ++exploration.produced;
        if (seen.insert(serialized(tree)).second)
            exploration.states.push_back({point, std::move(tree)});
    };

    // Runs up to and including ops.size(), the cut after the last call.
    for (size_t point = 0; point <= ops.size(); ++point) {
        std::vector<size_t> open;
        std::map<int, size_t> openWrites;  // uncovered data changes, by file
        for (size_t j = 0; j < point; ++j) {
            if (cover[j] < point)
                continue;
            if (ops[j].changesNames())
                open.push_back(j);
            else if (ops[j].changesData())
                ++openWrites[ops[j].inode];
        }
        const std::vector<Choice> choices = nameChoices(open, ops, rules, bounds, random);
        for (const Choice& names : choices) {
            build(point, open, names, {DataChoice::All});
            // Without uncovered data the other kinds would only build the same tree again.
            if (openWrites.empty())
                continue;
            build(point, open, names, {DataChoice::None});
            if (rules == Rules::WindowsNtfs)
                build(point, open, names, {DataChoice::Zeroed});
        }
        if (rules == Rules::WindowsNtfs)
            continue;
        // One file's writes cut short, the others' all kept, with every
        // change of names kept: a few cuts of each file.
        const Choice all(open.size(), true);
        // The step is a quarter of the count but at least 1: ten changes are cut after 1, 3, 5, 7
        // and 9, three after 1, 2 and 3. Each cut is built whole and torn.
        for (const auto& [inode, count] : openWrites)
            for (size_t kept = 1; kept <= count; kept += std::max<size_t>(1, count / 4)) {
                build(point, open, all, {DataChoice::Prefix, inode, kept, false});
                build(point, open, all, {DataChoice::Prefix, inode, kept, true});
            }
    }
    return exploration;
}

}  // namespace powercut
