// The last step of the download for an entry fetched in a smaller form:
// the form, which arrived checked by its own size and hash, decoded into
// the entry's file in the staging directory (FileForms.h, with its
// bounds), which must have the entry's size and SHA-256. The form is
// removed whatever came of it, and the staged file is there only when it
// matched. A file fetched whole needs no such step: it arrives at its
// staged name, checked as it arrives (EntryFetch.h).
#pragma once

#include "FileDigest.h"
#include "FileForms.h"
#include "ReleaseList.h"
#include "framework.h"

// `form` at `formPath` made into the file at `stagedPath` with `wanted`'s
// size and hash; a patch against the file at `basePath`, which the plan
// found to have the patch's base hash.
FormResult StageForm(const OfferedForm& form, const CString& formPath, const CString& basePath,
                     const FileDigest& wanted, const CString& stagedPath);
