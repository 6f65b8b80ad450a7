#include "SmallReleaseFixture.h"

#include <filesystem>
#include <optional>

namespace e2e {

namespace {

struct ReleaseFile {
    const char* name;
    std::optional<std::string> oldBytes;  // none: the release adds the file
    std::string newBytes;
};

// The old and new bytes of a file differ in length as well, so that a
// file cut short or written over only in part never matches either.
const ReleaseFile kFiles[] = {
    {SmallReleaseFixture::kFirstName, "the old music", "the new music, longer"},
    {SmallReleaseFixture::kSecondName, "the old player's data", "the new player's data\r\n\x01\x02"},
    {SmallReleaseFixture::kNewName, std::nullopt, "a skin the old version had not"},
};

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

SmallReleaseFixture::SmallReleaseFixture()
{
    for (const ReleaseFile& file : kFiles)
        testsupport::WriteFile(release_ / file.name, file.newBytes);
}

void SmallReleaseFixture::NewInstallationOfTheOldFiles()
{
    NewInstallation();
    ServeRelease(release_.path().string(), kNewVersion);
    for (const ReleaseFile& file : kFiles)
        if (file.oldBytes)
            testsupport::WriteFile(Installed(file.name), *file.oldBytes);
}

InstallState SmallReleaseFixture::WhatIsInstalled() const
{
    std::vector<std::string> oldNames;
    std::vector<std::string> newNames;
    bool allOld = true;
    bool allNew = true;
    for (const ReleaseFile& file : kFiles) {
        const std::string bytes = testsupport::ReadFile(Installed(file.name));
        if (file.oldBytes) {
            oldNames.push_back(file.name);
            allOld = allOld && bytes == *file.oldBytes;
        }
        newNames.push_back(file.name);
        allNew = allNew && bytes == file.newBytes;
    }
    const std::vector<std::string> names = InstalledNames();
    if (names == oldNames && allOld)
        return InstallState::OldFiles;
    if (names == newNames && allNew)
        return InstallState::NewFiles;
    return InstallState::Neither;
}

std::string SmallReleaseFixture::VersionOf(InstallState installed)
{
    switch (installed) {
    case InstallState::OldFiles:
        return kOldVersion;
    case InstallState::NewFiles:
        return kNewVersion;
    case InstallState::Neither:
        break;
    }
    return "";
}

std::map<std::string, std::string> SmallReleaseFixture::InstallDirectoryContents() const
{
    std::map<std::string, std::string> contents;
    for (const std::string& name : InstalledNames())
        contents[name] = testsupport::ReadFile(Installed(name));
    return contents;
}

std::vector<std::string> SmallReleaseFixture::LeftFilesOfOurs() const
{
    std::vector<std::string> left;
    for (const std::string& name : InstalledNames())
        if (endsWith(lowerAscii(name), ".tavro-new") || endsWith(lowerAscii(name), ".tavro-old"))
            left.push_back(name);
    const auto recordDirectory = std::filesystem::path(BesideTheRecord("TAVROUpdate.ini")).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(recordDirectory)) {
        const std::string name = lowerAscii(entry.path().filename().string());
        if (name.rfind("tavroupdate", 0) == 0 && name != "tavroupdate.ini" && name != "tavroupdate.manifest")
            left.push_back(entry.path().string());
    }
    return left;
}

std::string ToString(InstallState installed)
{
    switch (installed) {
    case InstallState::OldFiles:
        return "the old files";
    case InstallState::NewFiles:
        return "the new files";
    case InstallState::Neither:
        break;
    }
    return "neither the old nor the new files";
}

}  // namespace e2e
