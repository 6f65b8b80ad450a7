#include "InstallStateFiles.h"

#include "Crypto.h"
#include "FileDigest.h"
#include "VersionRecord.h"

CString InstallStateName(const CString& directory, const char* suffix)
{
    crypto::Sha256 hash;
    hash.Update(directory.str().data(), directory.str().size());
    const std::optional<crypto::Sha256Digest> digest = hash.Finish();
    const std::string key = digest ? Sha256Text(*digest).substr(0, 16) : std::string(16, '0');
    return CString(("TAVROUpdate-" + key + suffix).c_str());
}

CString InstallStatePath(const CString& directory, const char* suffix)
{
    return BesideVersionRecord(InstallStateName(directory, suffix));
}
