// rand_s, which draws on the system's random numbers.
#define _CRT_RAND_S
#include <stdlib.h>

#include "PrivateDirectory.h"

#include "win32_api.h"

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>

namespace private_directory {
namespace {

// Who this process is, as its token says: its user, and the owner it gives
// what it makes, which is the user, or for an elevated administrator the
// Administrators group (Wine gives a group of its own, yet makes the user
// the owner).
class Token {
public:
    // When the token cannot be opened or read, the buffers stay null, User() and Owner() return
    // null, and IsOneOfUs matches nothing.
    Token()
    {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        user_ = Read(token, TokenUser);
        owner_ = Read(token, TokenOwner);
        CloseHandle(token);
    }
    // The SID lies inside the buffer, so the pointer is good only as long as this Token lives.
    PSID User() const { return user_ ? reinterpret_cast<TOKEN_USER*>(user_.get())->User.Sid : nullptr; }
    PSID Owner() const { return owner_ ? reinterpret_cast<TOKEN_OWNER*>(owner_.get())->Owner : nullptr; }
    bool IsOneOfUs(PSID sid) const
    {
        return sid && ((User() && EqualSid(sid, User())) || (Owner() && EqualSid(sid, Owner())));
    }

private:
    static std::unique_ptr<char[]> Read(HANDLE token, TOKEN_INFORMATION_CLASS what)
    {
        DWORD size = 0;
        // The first call has no buffer and is expected to fail; it only reports the size that the
        // second call needs.
        GetTokenInformation(token, what, nullptr, 0, &size);
        std::unique_ptr<char[]> bytes(new char[size]);
        if (!GetTokenInformation(token, what, bytes.get(), size, &size))
            bytes.reset();
        return bytes;
    }

    std::unique_ptr<char[]> user_;
    std::unique_ptr<char[]> owner_;
};

// "D:P(A;OICI;FA;;;<user>)": full access for the user alone, not
// inherited from the parent, and inherited by every file and directory
// made inside.
std::string UserOnlyAccess(PSID user)
{
    char* text = nullptr;
    if (!ConvertSidToStringSidA(user, &text))
        return "";
    const std::string descriptor = std::string("D:P(A;OICI;FA;;;") + text + ")";
    LocalFree(text);
    return descriptor;
}

char RandomCharacter()
{
    static const char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned int value = 0;
    rand_s(&value);
    // The terminating zero is left out of the count, which leaves 62 characters: a value of 100
    // gives index 38, an "m".
    return kCharacters[value % (sizeof kCharacters - 1)];
}

}  // namespace

// The access list is handed to the creation itself, so the directory never stands with the
// parent's inherited access. A name that is already taken fails.
bool Make(const CString& path)
{
    const Token token;
    const std::string access = token.User() ? UserOnlyAccess(token.User()) : "";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (access.empty() ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorA(access.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    const BOOL made = CreateDirectoryA(path, &attributes);
    // Kept across LocalFree, which may change the last error; MakeNew decides by it whether to try
    // another name.
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    SetLastError(error);
    return made != FALSE;
}

CString MakeNew(const CString& parent, const char* prefix)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        CString name(prefix);
        for (int i = 0; i < 6; ++i)
            name += RandomCharacter();
        if (Make(parent + name))
            return parent + name + "\\";
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return CString();
}

bool IsOwn(const CString& path)
{
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return false;
    PSID directoryOwner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(path, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &directoryOwner, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    // directoryOwner points into the descriptor, which may be freed only after the comparison.
    const bool own = Token().IsOneOfUs(directoryOwner);
    LocalFree(descriptor);
    return own;
}

// Returns bare names, without the directory, for files and directories alike. The directory must
// end with a backslash. A failed search gives an empty list, just as no match does.
std::vector<CString> NamesStartingWith(const CString& directory, const char* prefix)
{
    std::vector<CString> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(directory + prefix + "*", &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled in the first entry, so it is stored before the next is
    // asked for.
    do
        names.emplace_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

}  // namespace private_directory
