// What Windows reads of the built TAVROUpdate.exe before it runs a line of
// it: the version resource that Explorer's properties show, and the
// manifest that decides its rights, its common controls and its scaling,
// read back through the system's own functions.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::wstring kProgram = L"" TAVRO_PROGRAM;
const std::wstring kVersion = L"" TAVRO_FILE_VERSION;

std::vector<char> versionResource()
{
    DWORD ignored = 0;
    std::vector<char> block(GetFileVersionInfoSizeW(kProgram.c_str(), &ignored));
    if (block.empty() || !GetFileVersionInfoW(kProgram.c_str(), 0, static_cast<DWORD>(block.size()), block.data()))
        ADD_FAILURE() << "no version resource, error " << GetLastError();
    return block;
}

TEST(ProgramIdentity, TheVersionResourceNamesProductVersionAndPublisher)
{
    std::vector<char> block = versionResource();
    ASSERT_FALSE(block.empty());

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
    const std::wstring numbers = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                                 std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                                 std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L"." +
                                 std::to_wstring(LOWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, kVersion);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    // The texts in the language the translation table names first, as
    // Explorer picks them.
    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                               &size));
    ASSERT_GE(size, 4u);
    EXPECT_EQ(translation[0], MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
    wchar_t language[16];
    swprintf(language, 16, L"%04x%04x", translation[0], translation[1]);
    const struct {
        const wchar_t* name;
        std::wstring value;
    } texts[] = {
        {L"ProductName", L"TAVRO"},
        {L"CompanyName", L"TAVRO"},
        {L"FileDescription", L"TAVRO \x5728\x7EBF\x5347\x7EA7"},  // TAVRO 在线升级
        {L"FileVersion", kVersion},
        {L"ProductVersion", kVersion},
        {L"OriginalFilename", L"TAVROUpdate.exe"},
    };
    for (const auto& text : texts) {
        const std::wstring path = L"\\StringFileInfo\\" + std::wstring(language) + L"\\" + text.name;
        wchar_t* value = nullptr;
        EXPECT_TRUE(VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &size) &&
                    std::wstring(value) == text.value)
            << std::string(path.begin(), path.end());
    }
}

// The manifest as the loader takes it: the activation context made from the
// program's own resource.
class ProgramManifest : public testing::Test {
protected:
    void SetUp() override
    {
        ACTCTXW request{};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = kProgram.c_str();
        request.lpResourceName = MAKEINTRESOURCEW(1);  // CREATEPROCESS_MANIFEST_RESOURCE_ID
        context = CreateActCtxW(&request);
        ASSERT_NE(context, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    }
    void TearDown() override
    {
        if (context != INVALID_HANDLE_VALUE)
            ReleaseActCtx(context);
    }

    HANDLE context = INVALID_HANDLE_VALUE;
};

TEST_F(ProgramManifest, AsksForAdministratorsRights)
{
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
    ASSERT_TRUE(QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &level, sizeof level,
                             nullptr));
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_REQUIRE_ADMIN);
    EXPECT_EQ(level.UiAccess, 0u);
}

TEST_F(ProgramManifest, IsDpiAwareAndUsesCommonControls6)
{
    wchar_t setting[16] = {};
    SIZE_T written = 0;
    ASSERT_TRUE(QueryActCtxSettingsW(0, context, nullptr, L"dpiAware", setting, 16, &written));
    EXPECT_EQ(std::wstring(setting), L"true");

    // Inside the program's context, the common controls' library is
    // redirected to the version 6 assembly.
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(context, &cookie));
    ACTCTX_SECTION_KEYED_DATA found{};
    found.cbSize = sizeof found;
    EXPECT_TRUE(FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll",
                                         &found));
    DeactivateActCtx(0, cookie);
}

}  // namespace

// The compatibility information as Windows 10 1903 and later, and Wine,
// write it: each element with its maxversiontested, which mingw-w64's
// headers do not know yet.
struct CompatibilityElement {
    GUID id;
    ACTCTX_COMPATIBILITY_ELEMENT_TYPE type;
    ULONGLONG maxVersionTested;
};
struct CompatibilityInformation {
    DWORD count;
    CompatibilityElement elements[16];
};

TEST_F(ProgramManifest, DeclaresWindows7To11AsSupported)
{
    CompatibilityInformation information{};
    SIZE_T written = 0;
    ASSERT_TRUE(QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext, &information,
                             sizeof information, &written))
        << "error " << GetLastError();
    ASSERT_LE(information.count, 16u);
    std::vector<std::wstring> declared;
    for (DWORD i = 0; i < information.count; ++i) {
        if (information.elements[i].type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS)
            continue;
        wchar_t text[64] = {};
        StringFromGUID2(information.elements[i].id, text, 64);
        declared.push_back(text);
    }
    const std::vector<std::wstring> expected = {
        L"{35138B9A-5D96-4FBD-8E2D-A2440225F93A}",  // Windows 7
        L"{4A2F28E3-53B9-4441-BA9C-D69D4A4A6E38}",  // Windows 8
        L"{1F676C76-80E1-4239-95BB-83D0F6D0DA78}",  // Windows 8.1
        L"{8E0F7A12-BFB3-4FE8-B9A5-48FD50A15A9A}",  // Windows 10 and 11
    };
    EXPECT_EQ(declared, expected);
}
