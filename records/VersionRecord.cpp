#include "VersionRecord.h"

#include "ProfileAccess.h"

const char kInitialVersion[] = "2.0.0.0";

namespace {

const char kAuthor[] = "TAVRO";

}  // namespace

CString VersionRecordDirectory()
{
    char directory[MAX_PATH] = {};
    GetWindowsDirectoryA(directory, MAX_PATH);
    return CString(directory);
}

CString BesideVersionRecord(const char* name) { return VersionRecordDirectory() + "\\" + name; }

CString VersionRecordPath() { return BesideVersionRecord("TAVROUpdate.ini"); }

CString SeedVersionRecord()
{
    const CString path = VersionRecordPath();
    const CString version = ReadVersionKey(path, "Ver", kInitialVersion);
    if (version == kInitialVersion) {
        WriteVersionKey(path, "Ver", kInitialVersion);
        WriteVersionKey(path, "Author", kAuthor);
    }
    return version;
}

CString ReadInstalledVersion() { return ReadVersionKey(VersionRecordPath(), "Ver", kInitialVersion); }

BOOL WriteInstalledVersion(CString version) { return WriteVersionKey(VersionRecordPath(), "Ver", version); }

void RestoreRecordAuthor()
{
    const CString path = VersionRecordPath();
    if (ReadVersionKey(path, "Author", "").IsEmpty())
        WriteVersionKey(path, "Author", kAuthor);
}

namespace {

bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }
bool isQuote(char ch) { return ch == '"' || ch == '\''; }

}  // namespace

bool IsRecordableVersion(const CString& version)
{
    const std::string& text = version.str();
    if (text.size() > static_cast<size_t>(kLongestVersion) || text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return false;
    if (text.empty())
        return true;
    if (isBlank(text.front()) || isBlank(text.back()))
        return false;
    return !(text.size() >= 2 && isQuote(text.front()) && text.back() == text.front());
}
