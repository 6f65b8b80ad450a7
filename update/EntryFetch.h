// The ways one listed file reaches the staging directory: whole, whole
// with a cut transfer kept for a later run and gone on with from what an
// earlier one kept, or in a smaller form the list offers, turned back into
// the file. Each checks what it stages against the entry's size and hash.
#pragma once

#include "FileDigest.h"
#include "KeptDownloads.h"
#include "ReleaseList.h"
#include "ReleaseRefusal.h"
#include "UpdateRun.h"
#include "framework.h"

#include <optional>

// What became of one file's fetch.
struct Fetched {
    bool arrived = false;              // the file is staged, checked
    Refusal refusal = Refusal::None;   // why its check refused it
    std::optional<FileDigest> digest;  // of the staged file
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

// The file from `url` into `localPath`, checked while it arrives, moving
// `progress` when given.
Fetched FetchWhole(UpdateRun& run, const CString& url, const CString& localPath, const ExpectedFile& expected,
                   ProgressOverBytes* progress = nullptr);

// The same for a file the list names with size and hash, its transfer
// kept when cut (KeptDownloads.h). A file gone on with that fails its
// check is fetched whole once more: the kept bytes may be what was wrong.
Fetched FetchKeepingCuts(UpdateRun& run, KeptDownloads& kept, const CString& url, const CString& localPath,
                         const ExpectedFile& expected, ProgressOverBytes* progress = nullptr);

// The entry's file made from the smallest form the list offers that this
// run can use (FileForms.h): a patch whose base is the installed file,
// whose digest is `installed`, at `installedPath`, else the file
// compressed. The form is checked by its own size and hash, and what it
// turns into by the entry's `wanted` ones. Nullopt when no form is offered,
// or when the one taken fails in any way (the log says why): the caller
// then fetches the file itself, and nothing of the form is left.
std::optional<Fetched> FetchSmallerForm(UpdateRun& run, const ReleaseList& list, const ListEntry& entry,
                                        const CString& name, const FileDigest& wanted,
                                        const std::optional<FileDigest>& installed, const CString& installedPath,
                                        const CString& localPath);
