// The program in its GTK window on an X server of the test's own: a whole
// update run started by a real click, the About box from the title bar's
// menu, and the program without any display. Screenshots of what the user
// sees go to TAVRO_SCREENSHOT_DIR.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Gbk.h"
#include "LoopbackEndpoint.h"
#include "PlatformTesting.h"
#include "ReleaseRoutes.h"
#include "TAVROUpdate.h"
#include "TempDir.h"
#include "UiThread.h"
#include "UiThreadRunner.h"
#include "VirtualDisplay.h"
#include "WindowInspection.h"
#include "WindowSystem.h"
#include "httpfixture/Server.h"
#include "resource.h"
#include "ScopedEnvironment.h"

using testsupport::ScopedEnvironment;
using testsupport::ScopedCurrentDirectory;

namespace {

using namespace std::chrono_literals;
using testsupport::GbkToUtf8;

constexpr DWORD kDialogWait = 10000;
constexpr DWORD kWorkerWait = 120000;

// ---- the X server, one for the whole test program ---------------------------

class DisplayEnvironment : public testing::Environment {
public:
    // Started at the first test that needs it; "" and `why` when there is none.
    bool ensure(std::string* why)
    {
        if (!display_ && why_.empty())
            display_ = testsupport::VirtualDisplay::Start(&why_);
        *why = why_;
        return display_ != nullptr;
    }
    // GTK keeps its connection until the process ends, so the server stops
    // only after the last test.
    void TearDown() override { display_.reset(); }

private:
    std::unique_ptr<testsupport::VirtualDisplay> display_;
    std::string why_;
};

DisplayEnvironment* const displays =
    static_cast<DisplayEnvironment*>(testing::AddGlobalTestEnvironment(new DisplayEnvironment));

// ---- reading the GTK windows, on the user-interface thread ----------------

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds patience = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Runs `work` on the user-interface thread, where GTK lives.
void onUi(const std::function<void()>& work) { ASSERT_TRUE(wcore::Send(work)); }

// The shown toplevel window with `title`; NULL if none.
GtkWidget* windowTitled(const std::string& title)
{
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* at = windows; at != nullptr; at = at->next) {
        GtkWindow* window = GTK_WINDOW(at->data);
        const char* text = gtk_window_get_title(window);
        if (text != nullptr && title == text && gtk_widget_get_mapped(GTK_WIDGET(window)))
            found = GTK_WIDGET(window);
    }
    g_list_free(windows);
    return found;
}

GtkWidget* namedWithin(GtkWidget* widget, const std::string& name)
{
    if (name == gtk_widget_get_name(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    struct Search {
        const std::string& name;
        GtkWidget* found;
    } search{name, nullptr};
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            auto* s = static_cast<Search*>(data);
            if (s->found == nullptr)
                s->found = namedWithin(child, s->name);
        },
        &search);
    return search.found;
}

// The widget of control `id` (its name), or of the title bar's menu button.
GtkWidget* control(GtkWidget* window, int id) { return namedWithin(window, std::to_string(id)); }

struct Point {
    int x = 0, y = 0;
};

// The middle of `widget` on the screen.
Point middleOf(GtkWidget* widget)
{
    GtkAllocation box;
    gtk_widget_get_allocation(widget, &box);
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    if (!gtk_widget_get_has_window(widget)) {
        x += box.x;
        y += box.y;
    }
    return Point{x + box.width / 2, y + box.height / 2};
}

std::string labelOf(GtkWidget* widget)
{
    if (GTK_IS_BUTTON(widget))
        return gtk_button_get_label(GTK_BUTTON(widget));
    if (GTK_IS_MENU_ITEM(widget))
        return gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
    return gtk_label_get_text(GTK_LABEL(widget));
}

void saveScreenshot(GtkWidget* window, const std::string& name)
{
    std::filesystem::create_directories(TAVRO_SCREENSHOT_DIR);
    const std::string path = std::string(TAVRO_SCREENSHOT_DIR) + "/" + name + ".png";
    // Let the window draw what it was last told first.
    std::this_thread::sleep_for(400ms);
    bool saved = false;
    onUi([&] {
        GdkWindow* drawn = gtk_widget_get_window(window);
        GdkPixbuf* shot =
            gdk_pixbuf_get_from_window(drawn, 0, 0, gdk_window_get_width(drawn), gdk_window_get_height(drawn));
        saved = shot != nullptr && gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
        if (shot != nullptr)
            g_object_unref(shot);
    });
    EXPECT_TRUE(saved) << path;
}

// ---- real input through the X server ----------------------------------------

bool haveXdotool() { return testsupport::InstalledProgram("xdotool"); }

bool xdotool(const std::string& arguments)
{
    const int status = std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void clickAt(Point at)
{
    ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1"));
}

// Gives `window` the keyboard, as a window manager would on a click.
void focusWindow(GtkWidget* window)
{
    unsigned long id = 0;
    onUi([&] { id = gdk_x11_window_get_xid(gtk_widget_get_window(window)); });
    ASSERT_TRUE(xdotool("windowfocus --sync " + std::to_string(id)));
}

void pressKey(GtkWidget* window, const std::string& key)
{
    focusWindow(window);
    ASSERT_TRUE(xdotool("key " + key));
}

// A click on `button` with the mouse, or as GTK's own when there is no
// xdotool; either does nothing while the button is insensitive.
void clickOn(GtkWidget* button)
{
    if (haveXdotool()) {
        Point at;
        onUi([&] { at = middleOf(button); });
        clickAt(at);
    } else {
        onUi([&] {
            if (gtk_widget_is_sensitive(button))
                gtk_button_clicked(GTK_BUTTON(button));
        });
    }
}

// ---- the program's start --------------------------------------------------------

// `path`, made a directory.
std::string madeDirectory(const std::string& path)
{
    std::filesystem::create_directory(path);
    return path;
}

class GtkProgram : public testing::Test {
protected:
    GtkProgram() { std::filesystem::current_path(install); }

    void SetUp() override
    {
        std::string why;
        if (!displays->ensure(&why))
            GTEST_SKIP() << why << ": the GTK window needs an X server";
    }

    // Starts the program on its user-interface thread and waits until its
    // window is on the screen.
    void startProgram()
    {
        ui_ = std::make_unique<testsupport::UiThreadRunner>([] { theApp.InitInstance(); });
        dialog = wcore::WaitForDialog(IDD_UPDATE_DIALOG, kDialogWait);
        ASSERT_NE(dialog, nullptr) << "the dialog did not appear";
        const std::string title = GbkToUtf8(wcore::TemplateOf(dialog)->caption);
        ASSERT_TRUE(waitFor([&] {
            onUi([&] { window = windowTitled(title); });
            return window != nullptr;
        })) << "the GTK window was not shown";
    }

    // Ends the program with Esc and waits for its user-interface thread.
    void endProgram()
    {
        if (haveXdotool())
            pressKey(window, "Escape");
        else
            wcore::PressKey(dialog, wcore::Key::Escape);
        EXPECT_TRUE(waitFor([&] { return !wcore::DialogExists(dialog); })) << "Esc did not end the program";
        ui_.reset();
    }

    // Waits for the program's user-interface thread; ends the program first
    // if a test left it running.
    void TearDown() override
    {
        if (ui_ && wcore::DialogExists(dialog))
            wcore::PressKey(dialog, wcore::Key::Escape);
        ui_.reset();
    }

    testsupport::TempDir root;
    const std::string install = madeDirectory(root / "install");
    const std::string config = madeDirectory(root / "config");
    const std::string temp = madeDirectory(root / "temp");
    httpfixture::Server server{testsupport::kEndpointPort};
    HWND dialog = nullptr;
    GtkWidget* window = nullptr;

private:
    ScopedEnvironment configHome_{"XDG_CONFIG_HOME", config};
    ScopedEnvironment tempDirectory_{"TMPDIR", temp};
    // An X server of the test's own has no accessibility bus to talk to.
    ScopedEnvironment noAccessibilityBus_{"NO_AT_BRIDGE", std::string("1")};
    ScopedCurrentDirectory currentDirectory_;
    std::unique_ptr<testsupport::UiThreadRunner> ui_;
};

TEST_F(GtkProgram, AClickOnStartRunsAWholeUpdateInTheWindow)
{
    // A release as a publisher serves it.
    const std::string release = madeDirectory(root / "release");
    testsupport::WriteFile(release + "/readme.txt", "TAVRO 2.0.1.0\r\n");
    const std::string base = "http://127.0.0.1:" + std::to_string(testsupport::kEndpointPort);
    release_server::ServeRelease(server, release_server::LoadRelease(release, "2.0.1.0", base));
    startProgram();
    if (HasFatalFailure())
        return;

    // Idle: the window shows what the core holds, the focus on Start.
    onUi([&] {
        GtkWidget* start = control(window, IDC_START);
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window)), start);
        EXPECT_EQ(labelOf(start), "开始更新");
        EXPECT_TRUE(gtk_widget_get_sensitive(start));
        EXPECT_EQ(labelOf(control(window, IDC_CURVERSION)), "2.0.0.0");
        EXPECT_EQ(labelOf(control(window, IDC_SERVER)), "服务器1号(默认)");
        EXPECT_FALSE(gtk_widget_get_visible(control(window, IDC_STATUS)));
        EXPECT_FALSE(gtk_widget_get_visible(control(window, IDC_PROGRESS)));
        EXPECT_TRUE(gtk_widget_get_visible(control(window, IDB_LOGO)));
        EXPECT_TRUE(gtk_widget_get_sensitive(namedWithin(window, "title-close")));
        EXPECT_TRUE(gtk_widget_get_sensitive(namedWithin(window, "title-minimize")));
    });
    if (haveXdotool())
        focusWindow(window);  // the window takes the keyboard, so its focus shows
    saveScreenshot(window, "idle");

    if (haveXdotool()) {
        Point start;
        onUi([&] { start = middleOf(control(window, IDC_START)); });
        clickAt(start);
    } else {
        wcore::Click(dialog, IDC_START);
    }
    ASSERT_TRUE(waitFor([&] { return !wcore::InspectControl(dialog, IDC_START).enabled; }))
        << "the click did not reach Start";
    ASSERT_TRUE(platform_testing::WaitForThreadsToEnd(kWorkerWait));

    // The end state, in the core and on the screen.
    EXPECT_EQ(GbkToUtf8(wcore::InspectControl(dialog, IDC_STATUS).text.str()), "程序已经更新完成!(100%)");
    EXPECT_EQ(testsupport::ReadFile(install + "/readme.txt"), "TAVRO 2.0.1.0\r\n");
    onUi([&] {
        GtkWidget* status = control(window, IDC_STATUS);
        EXPECT_TRUE(gtk_widget_get_visible(status));
        EXPECT_EQ(labelOf(status), GbkToUtf8(wcore::InspectControl(dialog, IDC_STATUS).text.str()));
        GtkWidget* start = control(window, IDC_START);
        EXPECT_FALSE(gtk_widget_get_sensitive(start));
        EXPECT_EQ(labelOf(start), GbkToUtf8(wcore::InspectControl(dialog, IDC_START).text.str()));
        EXPECT_TRUE(gtk_widget_get_sensitive(control(window, IDC_CLOSE)));
        const wcore::WindowState bar = wcore::InspectControl(dialog, IDC_PROGRESS);
        GtkWidget* progress = control(window, IDC_PROGRESS);
        EXPECT_EQ(gtk_widget_get_visible(progress), bar.visible);
        EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(progress)),
                         double(bar.position - bar.rangeLow) / (bar.rangeHigh - bar.rangeLow));
    });
    saveScreenshot(window, "done");

    // The system menu's Close is grayed, and the title bar's close button
    // with it: neither the button nor the window manager's close ends the
    // program.
    GtkWidget* close = nullptr;
    onUi([&] {
        close = namedWithin(window, "title-close");
        ASSERT_NE(close, nullptr);
        EXPECT_FALSE(gtk_widget_get_sensitive(close));
    });
    clickOn(close);
    onUi([&] { gtk_window_close(GTK_WINDOW(window)); });
    wsys::Send(dialog, WM_USER, 0, 0);  // behind the input the closes queued
    EXPECT_TRUE(wcore::DialogExists(dialog));
    endProgram();
}

TEST_F(GtkProgram, TheTitleBarMenuOpensTheAboutBoxOverTheDialog)
{
    startProgram();
    if (HasFatalFailure())
        return;
    GtkWidget* menuButton = nullptr;
    GtkWidget* aboutItem = nullptr;
    GtkWidget* closeItem = nullptr;
    onUi([&] {
        menuButton = namedWithin(window, "system-menu");
        ASSERT_NE(menuButton, nullptr);
        GtkWidget* menu = GTK_WIDGET(gtk_menu_button_get_popup(GTK_MENU_BUTTON(menuButton)));
        GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList* at = items; at != nullptr; at = at->next) {
            if (!GTK_IS_MENU_ITEM(at->data) || GTK_IS_SEPARATOR_MENU_ITEM(at->data))
                continue;
            const std::string text = labelOf(GTK_WIDGET(at->data));
            if (text == "关于 TAVRO 在线升级(A)...")
                aboutItem = GTK_WIDGET(at->data);
            else if (text == "关闭(C)")
                closeItem = GTK_WIDGET(at->data);
        }
        g_list_free(items);
    });
    ASSERT_NE(aboutItem, nullptr) << "the menu has no About item";
    ASSERT_NE(closeItem, nullptr) << "the menu has no Close item";

    if (haveXdotool()) {
        Point at;
        onUi([&] { at = middleOf(menuButton); });
        clickAt(at);
        ASSERT_TRUE(waitFor([&] {
            bool shown = false;
            onUi([&] { shown = gtk_widget_get_mapped(aboutItem); });
            return shown;
        })) << "the menu did not open";
        std::this_thread::sleep_for(200ms);
        onUi([&] { at = middleOf(aboutItem); });
        clickAt(at);
    } else {
        wcore::ChooseSystemCommand(dialog, IDM_ABOUTBOX);
    }
    HWND about = wcore::WaitForDialog(IDD_ABOUTBOX, kDialogWait);
    ASSERT_NE(about, nullptr) << "the About box did not appear";
    GtkWidget* aboutWindow = nullptr;
    ASSERT_TRUE(waitFor([&] {
        onUi([&] { aboutWindow = windowTitled(GbkToUtf8(wcore::TemplateOf(about)->caption)); });
        return aboutWindow != nullptr;
    }));
    onUi([&] {
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(aboutWindow)));
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(aboutWindow)), GTK_WINDOW(window));
        EXPECT_NE(control(aboutWindow, IDR_MAINFRAME), nullptr);
        EXPECT_EQ(namedWithin(aboutWindow, "title-minimize"), nullptr) << "the About box has no minimize box";
    });
    saveScreenshot(aboutWindow, "about");

    // Its OK button ends it; the main dialog stays.
    if (haveXdotool()) {
        Point ok;
        onUi([&] { ok = middleOf(control(aboutWindow, IDOK)); });
        clickAt(ok);
    } else {
        wcore::Click(about, IDOK);
    }
    EXPECT_TRUE(waitFor([&] { return !wcore::DialogExists(about); })) << "OK did not end the About box";
    EXPECT_TRUE(wcore::DialogExists(dialog));

    // While idle, the title bar's close button ends the program.
    GtkWidget* close = nullptr;
    onUi([&] {
        close = namedWithin(window, "title-close");
        ASSERT_NE(close, nullptr);
    });
    clickOn(close);
    EXPECT_TRUE(waitFor([&] { return !wcore::DialogExists(dialog); })) << "the close button did not end the program";
}

TEST(GtkProgramWithoutDisplay, EndsAtOnceWithoutACrash)
{
    testsupport::TempDir root;
    const std::string directory = root.path().string();
    const std::string command = "cd '" + directory + "' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" +
                                directory + "' timeout 30 '" TAVRO_PROGRAM "' 2>stderr.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(testsupport::ReadFile(root / "stderr.txt").find("cannot open the display"), std::string::npos);
    EXPECT_FALSE(testsupport::Exists(root / "TAVROUpdate.ini")) << "the dialog was never initialised";
}

}  // namespace
