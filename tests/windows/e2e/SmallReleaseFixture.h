// A release of three small files for the tests that end or hinder an
// installation, and what they check after it: the install directory holds
// the old files or the new ones, each byte for byte, the record agrees, and
// nothing of the installation's own is left in the install directory or
// beside the record.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "TempDir.h"
#include "UpdaterFixture.h"

namespace e2e {

enum class InstallState { OldFiles, NewFiles, Neither };

class SmallReleaseFixture : public UpdaterFixture {
public:
    static constexpr char kOldVersion[] = "2.0.0.0";
    static constexpr char kNewVersion[] = "2.1.0.0";
    // The list's order: the first two replace old files, the last is new.
    static constexpr char kFirstName[] = "TAVROMusic.dat";
    static constexpr char kSecondName[] = "TAVROPlayer.dat";
    static constexpr char kNewName[] = "TAVROSkin.dat";

protected:
    SmallReleaseFixture();

    // A machine with the old files installed and the release offered.
    void NewInstallationOfTheOldFiles();

    // What the install directory holds: exactly the old files or the new
    // ones, each compared byte for byte.
    InstallState WhatIsInstalled() const;
    // The version the old or the new files need; empty for Neither.
    static std::string VersionOf(InstallState installed);
    // Each file of the install directory and its bytes.
    std::map<std::string, std::string> InstallDirectoryContents() const;
    // Files of the installation's own: in the install directory, a new copy
    // or an old file moved aside; beside the record, any but the record
    // whose name begins as the program's.
    std::vector<std::string> LeftFilesOfOurs() const;

private:
    testsupport::TempDir release_;
};

std::string ToString(InstallState installed);

}  // namespace e2e
