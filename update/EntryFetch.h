// The second and third steps of the download, for one planned entry
// (DownloadPlan.h): fetch, one transfer at a time, each body checked as it
// arrives against the size and hash the list names for it; stage, a form
// decoded into the file and checked again by the entry's size and hash, in
// the staging directory. The file itself arrives at its staged name
// directly: its check is its staging, and a body that fails it never
// appears there.
//
// The ways: a smaller form (the patch or the compressed file the plan
// chose), else the file whole; a file the list names with size and hash of
// kKeptFromBytes or more is kept when cut, and gone on with from what an
// earlier run kept (KeptDownloads.h).
#pragma once

#include "DownloadPlan.h"
#include "FileDigest.h"
#include "KeptDownloads.h"
#include "ReleaseRefusal.h"
#include "RunDisplay.h"
#include "RunLog.h"
#include "framework.h"

#include <cstdint>
#include <optional>

// What became of one entry's fetch.
struct Fetched {
    bool arrived = false;              // the file is staged, checked
    Refusal refusal = Refusal::None;   // why its check refused it
    std::optional<FileDigest> digest;  // of the staged file
};

// Where an entry's bytes go: a form lies in the working directory while it
// is decoded, a file is staged in the staging directory, and a patch's
// base is the installed file. The first two end with a separator.
struct FetchDirectories {
    CString install;
    CString work;
    CString staging;
};

// The progress bar moved from 70 to 100 with the bytes of one transfer of
// `total` bytes, one position at a time: a transfer that carries many files
// keeps the window moving, at no more than 30 hand-offs to it.
class ProgressOverBytes {
public:
    ProgressOverBytes(RunDisplay& display, uint64_t total) : display_(display), total_(total) {}
    void Received(uint64_t bytes);

private:
    RunDisplay& display_;
    uint64_t total_;
    uint64_t received_ = 0;
    int position_ = 70;
};

class EntryFetch {
public:
    // Requests and decisions go to `log`; `kept` is null when nothing may
    // be kept.
    EntryFetch(RunLog& log, KeptDownloads* kept, FetchDirectories directories);

    // The entry's file, fetched and staged: from its planned form, and when
    // that fails in any way (the log says why, and nothing of the form is
    // left), from the file itself.
    Fetched Stage(const PlannedEntry& entry);

    // Whether the entry's file is kept when its transfer is cut.
    bool KeepsCuts(const PlannedEntry& entry) const;

    // A body that is no one entry's, a bundle, fetched into `localPath`
    // and checked against `expected`'s size and hash as an entry's file of
    // that size is, kept when cut alike, moving `progress` as it arrives.
    Fetched Body(const CString& url, const CString& localPath, const FileDigest& expected, ProgressOverBytes& progress);

private:
    Fetched whole(const CString& url, const CString& localPath, const ExpectedFile& expected,
                  ProgressOverBytes* progress = nullptr);
    Fetched keepingCuts(const CString& url, const CString& localPath, const ExpectedFile& expected,
                        ProgressOverBytes* progress = nullptr);
    std::optional<Fetched> fromForm(const PlannedEntry& entry, const CString& localPath);

    RunLog& log_;
    KeptDownloads* kept_;
    FetchDirectories directories_;
};
