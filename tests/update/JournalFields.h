// The fields a hand-written journal or manifest line gives a file, as the
// installation writes them (FileLines.h).
#pragma once

#include <string>

#include "Crypto.h"
#include "DurableFiles.h"
#include "FileLines.h"
#include "InstallStateFiles.h"

// "<size> <sha256>" of `bytes`: a new file, or a manifest's file.
inline std::string digestOf(const std::string& bytes)
{
    crypto::Sha256 hash;
    hash.Update(bytes.data(), bytes.size());
    std::string text;
    AppendDigest(text, FileDigest{bytes.size(), *hash.Finish()});
    return text;
}

// "<volume>:<file>:<size>:<modified>" of the file at `path` now: an old
// file, and the backup it becomes.
inline std::string identityOf(const std::string& path)
{
    std::string text;
    AppendIdentity(text, *durable::IdentityOf(path.c_str()));
    return text;
}

// The name beside the record of `directory`'s journal, or, with another
// suffix, of another of its installation's files (InstallStateFiles.h).
inline std::string stateName(const std::string& directory, const char* suffix = ".journal")
{
    return InstallStateName(directory.c_str(), suffix).str();
}
