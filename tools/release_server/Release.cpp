/*
 * Builds a Release from a directory, a version and a base URL, and derives the server paths and
 * URLs of its list and files. LoadRelease collects refusals before it throws, so that one run
 * names all the entries in the way: RegularFileNames reports those that are no regular files,
 * Refusals the names that cannot be published. Paths begin with '/' and are appended to a base URL
 * that has no trailing one. ListPath and FilePath share the version's directory, while
 * ContentFilePath depends on the file's hash and name alone.
 */
#include "Release.h"
#include "ReleaseList.h"

#include "BaseUrl.h"
#include "InstallableName.h"
#include "OfferedVersion.h"
#include "PublishedFileName.h"
#include "VersionSegment.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace fs = std::filesystem;

namespace release_server {

namespace {

// The regular files directly inside `directory`, sorted; "NAME: why" in
// `refusals` for every other entry, none of which a client would get.
std::vector<std::string> RegularFileNames(const std::string& directory, std::string& refusals)
{
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    if (error)
        throw std::runtime_error("cannot read the release directory " + directory + ": " + error.message());
    std::vector<std::string> names;
    std::vector<std::string> others;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // The test follows symbolic links, so a link to a regular file counts as one. An entry
        // whose type cannot be read fails both tests and is refused by the last branch.
        if (entry.is_regular_file(error))
            names.push_back(name);
        else if (entry.is_directory(error))
            others.push_back(name + "/: is a folder; clients get only the files directly in the release folder");
        else
            others.push_back(name + ": is not a regular file");
    }
    std::sort(names.begin(), names.end());
    std::sort(others.begin(), others.end());
    for (const std::string& other : others)
        refusals += "\n  " + other;
    return names;
}

// "NAME: why" for each file in the way; the sorted order keeps the
// message the same from run to run.
std::string Refusals(const Release& release)
{
    std::string refusals;
    std::map<std::string, std::string> byFoldedName;  // Windows' file names ignore letter case
    for (const std::string& name : release.fileNames) {
        std::string why = WhyNotPublishable(name);
        // emplace keeps the name that came first: "A.dll" sorts before "a.dll", so the second is
        // refused and the message names the first. A name refused already is entered too, so a
        // later twin is still noticed.
        const auto [earlier, isNew] = byFoldedName.emplace(FoldedName(name), name);
        if (why.empty() && !isNew)
            why = "differs from " + earlier->second + " only in letter case, and Windows would install both as one file";
        if (why.empty() && FileUrl(release, name).size() > kLongestListValue)
            why = "makes a URL longer than the " + std::to_string(kLongestListValue) + " bytes a client reads";
        if (!why.empty())
            refusals += "\n  " + name + ": " + why;
    }
    return refusals;
}

}  // namespace

Release LoadRelease(const std::string& directory, const std::string& utf8Version, const std::string& baseUrl)
{
    std::string refusals;
    // The braces evaluate in order, so a bad version or base URL throws before the directory is
    // read. RegularFileNames fills `refusals` on the way.
    Release release{directory, OfferedVersion(utf8Version), CheckedBaseUrl(baseUrl),
                    RegularFileNames(directory, refusals)};
    // A directory that holds only folders has refusals, which say more than this message, so it
    // goes on to the throw below.
    if (release.fileNames.empty() && refusals.empty())
        throw std::runtime_error("the release directory " + directory + " holds no files");
    refusals = Refusals(release) + refusals;
    if (!refusals.empty())
        throw std::runtime_error("cannot publish these files of " + directory + ":" + refusals);
    return release;
}

bool HoldsSetupProgram(const Release& release)
{
    return std::any_of(release.fileNames.begin(), release.fileNames.end(), [](const std::string& name) {
        return FoldedName(name) == FoldedName(kSetupProgram);
    });
}

std::string ListUrl(const Release& release)
{
    return release.baseUrl + ListPath(release);
}

std::string FileUrl(const Release& release, const std::string& fileName)
{
    return release.baseUrl + FilePath(release, fileName);
}

namespace {

std::string VersionPath(const Release& release)
{
    return "/update/" + VersionSegment(release.version);
}

}  // namespace

std::string ListPath(const Release& release)
{
    return VersionPath(release) + "/list.ini";
}

std::string FilePath(const Release& release, const std::string& fileName)
{
    return VersionPath(release) + "/files/" + fileName;
}

std::string ContentFilePath(const std::string& sha256, const std::string& fileName)
{
    // A hash that begins with 0123456789abcdef puts setup.exe at
    // /update/files/0123456789abcdef/setup.exe.
    return "/update/files/" + sha256.substr(0, kContentPrefixDigits) + "/" + fileName;
}

}  // namespace release_server
