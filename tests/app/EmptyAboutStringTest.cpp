// A string table whose About text is empty: this program brings its own
// table, so the resources' one is not linked.
#include <gtest/gtest.h>

#include "DialogTemplate.h"
#include "ScopedEnvironment.h"
#include "TAVROUpdate.h"
#include "TempDir.h"
#include "UiThreadRunner.h"
#include "WindowInspection.h"
#include "resource.h"

const char* FindStringResource(unsigned id) { return id == IDS_ABOUTBOX ? "" : nullptr; }

namespace {

TEST(EmptyAboutString, LeavesTheSystemMenuWithoutSeparatorAndItem)
{
    testsupport::TempDir config;
    testsupport::ScopedEnvironment configHome("XDG_CONFIG_HOME", config.path().string());
    testsupport::UiThreadRunner ui([] { theApp.InitInstance(); });
    HWND dialog = wcore::WaitForDialog(IDD_UPDATE_DIALOG, 10000);
    ASSERT_NE(dialog, nullptr);
    const std::vector<wcore::MenuItem> menu = wcore::SystemMenu(dialog);
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu.back().id, static_cast<UINT>(SC_CLOSE));  // the system's own items, unchanged
    for (const wcore::MenuItem& item : menu)
        EXPECT_NE(item.id, static_cast<UINT>(IDM_ABOUTBOX));
    wcore::PressKey(dialog, wcore::Key::Escape);
}

}  // namespace
