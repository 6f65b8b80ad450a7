// A run's files fetched in one transfer: the bundle of its list
// (ListBundles.h) for this install, its parts checked one by one against
// the sizes and hashes the list names, each turned into its file in the
// staging directory with the bounds of any form (EntryStage.h). What a
// bundle does not bring, whatever the reason, is fetched file by file as
// without bundles (EntryFetch.h); the log says why.
#pragma once

#include "DownloadPlan.h"
#include "EntryFetch.h"
#include "ReleaseList.h"
#include "UpdateRun.h"

#include <optional>
#include <vector>

// Which of a bundle's parts this install can use, by the plan (its entries
// in the list's order): a part for an entry the plan fetches and that alone
// names its file; a patch only when it is the one the plan chose, whose base
// is the installed file; any other form only when the plan chose no patch,
// which would cost less.
std::vector<bool> UsableParts(const ListedBundle& bundle, const DownloadPlan& plan);

// The bundle this run takes: the one from the installed version, or, when
// no listed file is in place, the one for a client with none of them;
// then only when it brings at least two files and no more than twice the
// bytes this install uses of it. nullptr: none.
const ListedBundle* ChooseBundle(const ReleaseList& list, const CString& installedVersion, const DownloadPlan& plan);

// The chosen bundle fetched through `fetch` and its usable parts staged,
// the progress bar moving with its bytes from 70 to 100: for each planned
// entry, what arrived from the bundle, or nullopt where the file must be
// fetched by itself.
std::vector<std::optional<Fetched>> FetchBundle(UpdateRun& run, const ReleaseList& list, const ListedBundle& bundle,
                                                const DownloadPlan& plan, EntryFetch& fetch);
