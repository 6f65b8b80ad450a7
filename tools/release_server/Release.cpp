#include "Release.h"
#include "ReleaseList.h"

#include "BaseUrl.h"
#include "InstallableName.h"
#include "OfferedVersion.h"
#include "PublishedFileName.h"
#include "VersionSegment.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>

namespace fs = std::filesystem;

namespace release_server {

namespace {

std::vector<std::string> RegularFileNames(const std::string& directory)
{
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    if (error)
        throw std::runtime_error("cannot read the release directory " + directory + ": " + error.message());
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : entries) {
        if (entry.is_regular_file(error))
            names.push_back(entry.path().filename().string());
        else
            std::fprintf(stderr, "note: %s is not a regular file and not part of the release\n",
                         entry.path().string().c_str());
    }
    std::sort(names.begin(), names.end());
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
    Release release{directory, OfferedVersion(utf8Version), CheckedBaseUrl(baseUrl), RegularFileNames(directory)};
    if (release.fileNames.empty())
        throw std::runtime_error("the release directory " + directory + " holds no files");
    const std::string refusals = Refusals(release);
    if (!refusals.empty())
        throw std::runtime_error("cannot publish these files of " + directory + ":" + refusals);
    return release;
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

}  // namespace release_server
