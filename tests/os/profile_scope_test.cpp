// What the Linux profile functions do not implement fails plainly, never
// with a value that could pass for an answer: Windows lists a file's
// sections, or a section's keys, for a NULL section or key.
#include "TempDir.h"
#include "win32_api.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProfileScope, AListingOfSectionsOrKeysFailsWithAnErrorCode)
{
    testsupport::TempDir directory;
    const std::string file = directory / "p.ini";
    testsupport::WriteFile(file, "[V]\r\nk=1\r\n");
    struct Row {
        const char* what;
        const char* section;
        const char* key;
    } rows[] = {{"the sections", nullptr, "k"}, {"the keys", "V", nullptr}, {"both", nullptr, nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        char read[16] = "untouched";
        EXPECT_EQ(GetPrivateProfileStringA(row.section, row.key, "default", read, sizeof read, file.c_str()), 0u);
        EXPECT_STREQ(read, "");
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
        EXPECT_EQ(GetPrivateProfileIntA(row.section, row.key, 7, file.c_str()), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
    }
}

}  // namespace
