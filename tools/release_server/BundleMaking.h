// A version's bundles as the publisher writes them into a tree
// (ListBundles.h): one for a client with none of the files, holding each
// file compressed where the list offers that and the file itself where
// not, and one from each earlier version the version's patches start from,
// holding for each file that version lacks or has with other bytes the
// patch from it, else the file compressed, else the file. A bundle of
// fewer than two parts saves no transfer and is not made. Each lies by its
// content, update/files/<prefix>/tavro.bundle (ContentFilePath), so a
// bundle written again is the one object, and no stored bundle changes.
#pragma once

#include "ReleaseList.h"
#include "TreeVersions.h"
#include "update_list/UpdateList.h"

#include <filesystem>
#include <string>
#include <vector>

namespace release_server {

// The file name every bundle lies under, in its content's directory.
constexpr char kBundleName[] = "tavro.bundle";

// The bundles of `list`, whose files and forms lie in the tree at `root`
// where their URLs say: `offered`, which a version published before
// offers and keeps, then the one for a client with none of the files and
// one from each of `earlier` (greatest first) that `offered` lacks, each
// at its URL below `baseUrl`, written into the tree unless it holds it
// already, on disk before this returns. Throws std::runtime_error, saying why, when a part cannot
// be read or a stored bundle holds other bytes than its name says.
std::vector<update_list::OfferedBundle> MakeBundles(const std::filesystem::path& root, const std::string& baseUrl,
                                                    const update_list::UpdateList& list,
                                                    const std::vector<const TreeVersion*>& earlier,
                                                    std::vector<update_list::OfferedBundle> offered);

// The bundles a published list offers, as the list writes them again.
std::vector<update_list::OfferedBundle> OfferedBundlesOf(const ::ReleaseList& list);

}  // namespace release_server
