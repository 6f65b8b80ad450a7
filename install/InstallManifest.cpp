/*
 * Reads the installed manifest and replaces it in two steps. WriteNewManifest writes the full text
 * under a name of the install directory's own; later CommitNewManifest renames that over the one
 * shared manifest, or RemoveNewManifest drops it. ReadManifest looks only at the shared one, so a
 * new list is not seen until it is committed.
 */
#include "InstallManifest.h"

#include <sstream>
#include <string>

#include "DurableFiles.h"
#include "FileLines.h"
#include "InstallStateFiles.h"
#include "InstallableName.h"
#include "VersionRecord.h"

namespace {

const char kHeading[] = "TAVROUpdate manifest";
const char kDirectoryField[] = "directory ";

CString manifestPath() { return BesideVersionRecord("TAVROUpdate.manifest"); }
CString newManifestPath(const CString& directory) { return InstallStatePath(directory, ".manifest.new"); }

}  // namespace

std::optional<std::vector<ManifestFile>> ReadManifest(const CString& directory)
{
    std::string text;
    if (!durable::ReadSmallFile(manifestPath(), text)) {
        if (durable::KindOf(manifestPath()) == durable::PathKind::Missing)
            return std::vector<ManifestFile>();
        return std::nullopt;
    }
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeading || !std::getline(lines, line) ||
        line.rfind(kDirectoryField, 0) != 0)
        return std::nullopt;
    // sizeof counts the closing null, so 11 - 1 = 10 characters are skipped. Another directory's
    // manifest is still read to its end, and a malformed one gives nullopt rather than an empty
    // list.
    const bool ofThisDirectory = line.substr(sizeof kDirectoryField - 1) == directory.str();
    std::vector<ManifestFile> files;
    while (std::getline(lines, line)) {
        if (line == "end") {
            // getline has already consumed the newline after "end", so anything still to be read
            // is text past the end.
            if (lines.peek() != std::char_traits<char>::eof())
                return std::nullopt;
            return ofThisDirectory ? files : std::vector<ManifestFile>();
        }
        std::string_view rest = line;
        const std::optional<FileDigest> digest = TakeDigest(rest);
        if (!digest || !IsInstallableName(rest))
            return std::nullopt;
        files.push_back({CString(std::string(rest).c_str()), *digest});
    }
    // The text ran out before "end", so the list may be incomplete.
    return std::nullopt;
}

bool WriteNewManifest(const CString& directory, const std::vector<ManifestFile>& files)
{
    // Each sizeof counts a null, which makes up for the newline after the heading and after the
    // directory; the 6 leaves room for "end" and its newline.
    size_t size = sizeof kHeading + sizeof kDirectoryField + directory.str().size() + 6;
    for (const ManifestFile& file : files)
        size += kLongestDigestText + 2 + file.name.str().size();
    std::string text;
    text.reserve(size);
    text.append(kHeading).append("\n").append(kDirectoryField).append(directory.str()).append("\n");
    for (const ManifestFile& file : files) {
        AppendDigest(text, file.digest);
        text.append(" ").append(file.name.str()).append("\n");
    }
    text.append("end\n");
    return durable::WriteSmallFile(newManifestPath(directory), text);
}

bool CommitNewManifest(const CString& directory)
{
    const CString newManifest = newManifestPath(directory);
    // An earlier commit may have been cut off after its rename. Recovery then calls this again,
    // and it must not fail.
    if (durable::KindOf(newManifest) == durable::PathKind::Missing)
        return true;
    return durable::MoveReplacing(newManifest, manifestPath()) &&
           durable::MakeMovesDurable(VersionRecordDirectory());
}

void RemoveNewManifest(const CString& directory)
{
    // On disk before the journal goes, which a power cut could otherwise
    // keep gone with the new manifest still there.
    const CString newManifest = newManifestPath(directory);
    if (durable::KindOf(newManifest) == durable::PathKind::File && durable::RemoveFile(newManifest))
        durable::MakeMovesDurable(VersionRecordDirectory());
}
