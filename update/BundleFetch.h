// A run's files fetched in one transfer: the bundle of its list
// (ListBundles.h) for this install, its parts checked one by one against
// the sizes and hashes the list names, each turned into its file in the
// staging directory with the bounds of any form (FileForms.h). What a
// bundle does not bring, whatever the reason, is fetched file by file as
// without bundles; the log says why.
#pragma once

#include "EntryFetch.h"
#include "FileDigest.h"
#include "KeptDownloads.h"
#include "ReleaseList.h"
#include "UpdateRun.h"

#include <optional>
#include <vector>

// What the run knows of one entry of the list before anything is fetched.
struct EntryState {
    CString name;                         // installed under it
    std::optional<FileDigest> wanted;     // the list's size and hash
    std::optional<FileDigest> installed;  // the installed file's, when it was read
    bool sole = true;                     // no other entry names the same file
    bool InPlace() const { return wanted && installed == wanted; }
};

// Which of a bundle's parts of `list` this install can use: a part for an
// entry whose file is not in place and named by that entry alone; a patch
// only when its base is the installed file, any other form only when the
// list offers no patch from the installed file, which would cost less.
std::vector<bool> UsableParts(const ReleaseList& list, const ListedBundle& bundle,
                              const std::vector<EntryState>& entries);

// The bundle this run takes: the one from the installed version, or, when
// no listed file is in place, the one for a client with none of them;
// then only when it brings at least two files and no more than twice the
// bytes this install uses of it. nullptr: none.
const ListedBundle* ChooseBundle(const ReleaseList& list, const CString& installedVersion,
                                 const std::vector<EntryState>& entries);

// The chosen bundle's files staged at the staging directory's `localPaths`
// of their entries (index as list.entries), the progress bar moving with
// its bytes from 70 to 100: for each entry, what arrived from the bundle,
// or nullopt where the file must be fetched by itself. `kept`, when given,
// keeps a cut transfer of a large bundle for the next run.
std::vector<std::optional<Fetched>> FetchBundle(UpdateRun& run, const ReleaseList& list, const ListedBundle& bundle,
                                                const std::vector<EntryState>& entries,
                                                const std::vector<CString>& localPaths, KeptDownloads* kept);
