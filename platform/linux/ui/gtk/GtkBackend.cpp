// A window backend over GTK 3: each dialog of the core is a GtkWindow with
// its controls at the template's places, showing what the core's state says.
// User input goes back to the core as the input of WindowInspection.h, which
// decides, as the dialog manager would, what it does.
//
// Everything here runs on the user-interface thread except wake().
#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Backend.h"
#include "GbkText.h"
#include "ImageResources.h"
#include "WindowInspection.h"
#include "resource.h"

namespace {

// Dialog units to pixels, as Windows scales them for an 8- or 9-point font.
int pixelsX(int units) { return units * 3 / 2; }
int pixelsY(int units) { return units * 13 / 8; }

// The size of the icon on the title bar's menu button.
constexpr int kMenuIconSize = 16;

const char kControlId[] = "tavro-control-id";
const char kCommandId[] = "tavro-command-id";

const char kStyle[] =
    "window.tavro-dialog label, window.tavro-dialog button, window.tavro-dialog menuitem { font-size: 10pt; }\n"
    "window.tavro-dialog button.text-button { min-height: 0; padding: 2px 10px; }\n"
    "window.tavro-dialog progressbar trough, window.tavro-dialog progressbar progress { min-height: 12px; }\n"
    "window.tavro-dialog headerbar { min-height: 0; padding-top: 2px; padding-bottom: 2px; }\n";

std::string utf8(const CString& gbk) { return WithoutMnemonicMarks(GbkToUtf8(gbk.str())); }

HWND handleOf(gpointer data) { return static_cast<HWND>(data); }

// The PNG picture of resource `id`; NULL when there is none. The caller
// owns the result.
GdkPixbuf* loadPicture(unsigned id)
{
    size_t size = 0;
    const unsigned char* bytes = FindImageResource(id, &size);
    if (bytes == nullptr)
        return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    GdkPixbuf* picture = nullptr;
    if (loader != nullptr && gdk_pixbuf_loader_write(loader, bytes, size, nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        picture = gdk_pixbuf_loader_get_pixbuf(loader);
        if (picture != nullptr)
            g_object_ref(picture);
    }
    if (loader != nullptr)
        g_object_unref(loader);
    return picture;
}

// `picture` made no larger than width x height, keeping its shape; the
// caller owns the result.
GdkPixbuf* fitted(GdkPixbuf* picture, int width, int height)
{
    const int w = gdk_pixbuf_get_width(picture);
    const int h = gdk_pixbuf_get_height(picture);
    if (w <= width && h <= height)
        return GDK_PIXBUF(g_object_ref(picture));
    const double scale = std::min(static_cast<double>(width) / w, static_cast<double>(height) / h);
    const int fitWidth = std::max(1, static_cast<int>(w * scale + 0.5));
    const int fitHeight = std::max(1, static_cast<int>(h * scale + 0.5));
    return gdk_pixbuf_scale_simple(picture, fitWidth, fitHeight, GDK_INTERP_HYPER);
}

struct DialogView {
    HWND handle = nullptr;
    GtkWidget* window = nullptr;
    GtkWidget* menuButton = nullptr;
    GtkWidget* menu = nullptr;
    GtkWidget* closeButton = nullptr;
    GtkWidget* minimizeButton = nullptr;  // NULL when the template has no minimize box
    std::map<HWND, GtkWidget*> controls;
    bool shown = false;
};

class GtkBackend : public wcore::Backend {
public:
    bool dialogCreated(HWND dialog) override
    {
        if (!gtkReady())
            return false;
        auto view = std::make_unique<DialogView>();
        view->handle = dialog;
        build(*view);
        for (auto& control : view->controls)
            owners_[control.first] = view.get();
        dialogs_[dialog] = std::move(view);
        return true;
    }

    void windowChanged(HWND window, wcore::Property what) override
    {
        auto dialog = dialogs_.find(window);
        if (dialog != dialogs_.end()) {
            dialogChanged(*dialog->second, what);
            return;
        }
        auto owner = owners_.find(window);
        if (owner != owners_.end())
            showControl(owner->second->controls[window], wcore::Inspect(window));
    }

    void dialogDestroyed(HWND dialog) override
    {
        auto found = dialogs_.find(dialog);
        if (found == dialogs_.end())
            return;
        for (auto& control : found->second->controls)
            owners_.erase(control.first);
        gtk_widget_destroy(found->second->window);
        dialogs_.erase(found);
    }

    void waitForWork() override
    {
        // A dialog appears once its initialisation has set it up, as on
        // Windows; the first wait after its creation comes after that.
        for (auto& dialog : dialogs_)
            if (!dialog.second->shown)
                present(*dialog.second);
        g_main_context_iteration(nullptr, TRUE);
    }

    void wake() override { g_main_context_wakeup(nullptr); }

private:
    bool gtkReady()
    {
        if (gtkState_ == GtkState::Unknown) {
            // The program's own functions expect the C library's locale as
            // the process started with it.
            gtk_disable_setlocale();
            if (gtk_init_check(nullptr, nullptr)) {
                gtkState_ = GtkState::Ready;
                setUpStyle();
            } else {
                gtkState_ = GtkState::NoDisplay;
                g_printerr("TAVROUpdate: cannot open the display\n");
            }
        }
        return gtkState_ == GtkState::Ready;
    }

    void setUpStyle()
    {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
    }

    void build(DialogView& view)
    {
        const HWND dialog = view.handle;
        const DialogTemplate* layout = wcore::TemplateOf(dialog);
        const HWND owner = wcore::OwnerOf(dialog);

        view.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWindow* window = GTK_WINDOW(view.window);
        gtk_style_context_add_class(gtk_widget_get_style_context(view.window), "tavro-dialog");
        gtk_window_set_resizable(window, FALSE);
        auto ownerView = dialogs_.find(owner);
        const bool owned = ownerView != dialogs_.end();
        if (owned) {
            gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
            gtk_window_set_transient_for(window, GTK_WINDOW(ownerView->second->window));
            gtk_window_set_modal(window, TRUE);
            gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
        } else {
            gtk_window_set_position(window, GTK_WIN_POS_CENTER);
        }
        g_signal_connect(view.window, "delete-event", G_CALLBACK(onDelete), dialog);
        g_signal_connect(view.window, "key-press-event", G_CALLBACK(onKey), dialog);

        // GTK has no system menu: its items sit behind the window's icon at
        // the left of the title bar, where Windows has them. The buttons at
        // the right are the menu's Minimize and Close. They are ours, not the
        // header bar's own, so that Close is grayed with its menu item as on
        // Windows (GTK can only hide its own).
        GtkWidget* bar = gtk_header_bar_new();
        view.closeButton = titleButton("title-close", "close", "window-close-symbolic");
        g_signal_connect_swapped(view.closeButton, "clicked", G_CALLBACK(gtk_window_close), window);
        gtk_header_bar_pack_end(GTK_HEADER_BAR(bar), view.closeButton);
        if (layout->minimizeBox) {
            view.minimizeButton = titleButton("title-minimize", "minimize", "window-minimize-symbolic");
            g_signal_connect_swapped(view.minimizeButton, "clicked", G_CALLBACK(gtk_window_iconify), window);
            gtk_header_bar_pack_end(GTK_HEADER_BAR(bar), view.minimizeButton);
        }
        view.menuButton = gtk_menu_button_new();
        gtk_widget_set_name(view.menuButton, "system-menu");
        gtk_button_set_relief(GTK_BUTTON(view.menuButton), GTK_RELIEF_NONE);
        gtk_widget_set_focus_on_click(view.menuButton, FALSE);
        view.menu = gtk_menu_new();
        gtk_menu_button_set_popup(GTK_MENU_BUTTON(view.menuButton), view.menu);
        gtk_header_bar_pack_start(GTK_HEADER_BAR(bar), view.menuButton);
        gtk_window_set_titlebar(window, bar);
        gtk_widget_show_all(bar);

        GtkWidget* fixed = gtk_fixed_new();
        gtk_widget_set_size_request(fixed, pixelsX(layout->cx), pixelsY(layout->cy));
        gtk_container_add(GTK_CONTAINER(view.window), fixed);
        gtk_widget_show(fixed);

        const std::vector<HWND> controls = wcore::Controls(dialog);
        for (int i = 0; i < layout->controlCount && i < static_cast<int>(controls.size()); ++i) {
            const ControlTemplate& control = layout->controls[i];
            GtkWidget* widget = makeControl(dialog, control);
            gtk_widget_set_name(widget, std::to_string(control.id).c_str());
            g_object_set_data(G_OBJECT(widget), kControlId, GINT_TO_POINTER(control.id));
            gtk_fixed_put(GTK_FIXED(fixed), widget, pixelsX(control.x), pixelsY(control.y));
            view.controls[controls[i]] = widget;
            showControl(widget, wcore::Inspect(controls[i]));
        }

        dialogChanged(view, wcore::Property::Text);
        dialogChanged(view, wcore::Property::Icon);
        dialogChanged(view, wcore::Property::MenuItem);
    }

    // A button of the title bar, drawn as the header bar draws its own.
    static GtkWidget* titleButton(const char* name, const char* styleClass, const char* iconName)
    {
        GtkWidget* button = gtk_button_new();
        gtk_widget_set_name(button, name);
        gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
        gtk_widget_set_can_focus(button, FALSE);
        GtkStyleContext* style = gtk_widget_get_style_context(button);
        gtk_style_context_add_class(style, "titlebutton");
        gtk_style_context_add_class(style, styleClass);
        GtkWidget* image = gtk_image_new_from_icon_name(iconName, GTK_ICON_SIZE_MENU);
        g_object_set(image, "use-fallback", TRUE, nullptr);
        gtk_container_add(GTK_CONTAINER(button), image);
        return button;
    }

    GtkWidget* makeControl(HWND dialog, const ControlTemplate& control)
    {
        const int width = pixelsX(control.cx);
        const int height = pixelsY(control.cy);
        GtkWidget* widget = nullptr;
        switch (control.kind) {
        case ControlKind::PushButton:
            widget = gtk_button_new_with_label("");
            // Keys reach the buttons through the core, which knows the focus.
            gtk_widget_set_focus_on_click(widget, FALSE);
            g_signal_connect(widget, "clicked", G_CALLBACK(onClicked), dialog);
            break;
        case ControlKind::Text:
            widget = gtk_label_new("");
            gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
            gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
            gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
            gtk_label_set_line_wrap_mode(GTK_LABEL(widget), PANGO_WRAP_WORD_CHAR);
            break;
        case ControlKind::Progress:
            widget = gtk_progress_bar_new();
            gtk_widget_set_valign(widget, GTK_ALIGN_CENTER);
            break;
        case ControlKind::Picture: {
            widget = gtk_image_new();
            if (GdkPixbuf* picture = loadPicture(control.image)) {
                // An icon shows at its own size; a bitmap is made to fit.
                GdkPixbuf* shown = HasIconResource(control.image) ? GDK_PIXBUF(g_object_ref(picture))
                                                                 : fitted(picture, width, height);
                gtk_image_set_from_pixbuf(GTK_IMAGE(widget), shown);
                g_object_unref(shown);
                g_object_unref(picture);
            }
            gtk_widget_set_halign(widget, GTK_ALIGN_CENTER);
            gtk_widget_set_valign(widget, GTK_ALIGN_START);
            break;
        }
        }
        gtk_widget_set_size_request(widget, width, height);
        return widget;
    }

    static void showControl(GtkWidget* widget, const wcore::WindowState& state)
    {
        if (!state.exists)
            return;
        switch (state.kind) {
        case ControlKind::PushButton:
            gtk_button_set_label(GTK_BUTTON(widget), utf8(state.text).c_str());
            break;
        case ControlKind::Text:
            gtk_label_set_text(GTK_LABEL(widget), utf8(state.text).c_str());
            break;
        case ControlKind::Progress: {
            const int span = state.rangeHigh - state.rangeLow;
            const double fraction = span > 0 ? static_cast<double>(state.position - state.rangeLow) / span : 0.0;
            gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(widget), std::max(0.0, std::min(1.0, fraction)));
            break;
        }
        case ControlKind::Picture:
            break;
        }
        gtk_widget_set_sensitive(widget, state.enabled);
        gtk_widget_set_visible(widget, state.visible);
    }

    void dialogChanged(DialogView& view, wcore::Property what)
    {
        const wcore::WindowState state = wcore::Inspect(view.handle);
        GtkWindow* window = GTK_WINDOW(view.window);
        switch (what) {
        case wcore::Property::Text: {
            const std::string title = GbkToUtf8(state.text.str());
            gtk_window_set_title(window, title.c_str());
            break;
        }
        case wcore::Property::Icon:
            showIcon(view, state);
            break;
        case wcore::Property::MenuItem:
            fillMenu(view);
            break;
        case wcore::Property::Focus:
            showFocus(view);
            break;
        case wcore::Property::Iconic:
            if (state.iconic)
                gtk_window_iconify(window);
            else
                gtk_window_deiconify(window);
            break;
        default:
            break;
        }
    }

    // The dialog's own icon, or the program's while it has none.
    void showIcon(DialogView& view, const wcore::WindowState& state)
    {
        HICON icon = state.bigIcon != nullptr ? state.bigIcon : state.smallIcon;
        const unsigned id = icon != nullptr ? static_cast<unsigned>(reinterpret_cast<uintptr_t>(icon)) : IDR_MAINFRAME;
        GdkPixbuf* picture = loadPicture(id);
        if (picture == nullptr)
            return;
        gtk_window_set_icon(GTK_WINDOW(view.window), picture);
        GdkPixbuf* small = gdk_pixbuf_scale_simple(picture, kMenuIconSize, kMenuIconSize, GDK_INTERP_HYPER);
        gtk_button_set_image(GTK_BUTTON(view.menuButton), gtk_image_new_from_pixbuf(small));
        g_object_unref(small);
        g_object_unref(picture);
    }

    // The system menu's Close and the items the program added (commands
    // below the system's own), in the menu's order, with its separators; and
    // the title bar's buttons for Minimize and Close, named and enabled as
    // their items are.
    void fillMenu(DialogView& view)
    {
        GtkMenuShell* menu = GTK_MENU_SHELL(view.menu);
        gtk_container_foreach(GTK_CONTAINER(view.menu), [](GtkWidget* item, gpointer) { gtk_widget_destroy(item); },
                              nullptr);
        bool separatorDue = false;
        bool any = false;
        for (const wcore::MenuItem& item : wcore::SystemMenu(view.handle)) {
            if (item.flags & MF_SEPARATOR) {
                separatorDue = any;
                continue;
            }
            const bool enabled = !(item.flags & (MF_GRAYED | MF_DISABLED));
            if (GtkWidget* button = item.id == SC_CLOSE      ? view.closeButton
                                    : item.id == SC_MINIMIZE ? view.minimizeButton
                                                             : nullptr) {
                gtk_widget_set_sensitive(button, enabled);
                atk_object_set_name(gtk_widget_get_accessible(button), utf8(item.text).c_str());
            }
            if (item.id != SC_CLOSE && item.id >= 0xF000)
                continue;
            if (separatorDue)
                gtk_menu_shell_append(menu, gtk_separator_menu_item_new());
            separatorDue = false;
            any = true;
            GtkWidget* entry = gtk_menu_item_new_with_label(utf8(item.text).c_str());
            gtk_widget_set_sensitive(entry, enabled);
            g_object_set_data(G_OBJECT(entry), kCommandId, GUINT_TO_POINTER(item.id));
            g_signal_connect(entry, "activate", G_CALLBACK(onMenuItem), view.handle);
            gtk_menu_shell_append(menu, entry);
        }
        gtk_widget_show_all(view.menu);
    }

    // The control the core gives the focus; none when the dialog itself
    // has it.
    static void showFocus(DialogView& view)
    {
        GtkWidget* focus = nullptr;
        for (auto& control : view.controls)
            if (wcore::Inspect(control.first).hasFocus)
                focus = control.second;
        gtk_window_set_focus(GTK_WINDOW(view.window), focus);
    }

    void present(DialogView& view)
    {
        view.shown = true;
        showFocus(view);
        gtk_widget_show(view.window);
        // Showing resets it; Windows marks the first focus too.
        gtk_window_set_focus_visible(GTK_WINDOW(view.window), TRUE);
    }

    static void onClicked(GtkWidget* button, gpointer dialog)
    {
        wcore::Click(handleOf(dialog), GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), kControlId)));
    }

    static void onMenuItem(GtkWidget* item, gpointer dialog)
    {
        wcore::ChooseSystemCommand(handleOf(dialog), GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kCommandId)));
    }

    // The window manager's close, and the title bar's close button, are the
    // system menu's Close: they do nothing while that item is grayed.
    static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer dialog)
    {
        wcore::ChooseSystemCommand(handleOf(dialog), SC_CLOSE);
        return TRUE;
    }

    // Enter, Esc and Space are the dialog manager's, in the core. The keys
    // that would move GTK's focus are kept from it, so that the focus the
    // core knows stays the one the window shows.
    static gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer dialog)
    {
        switch (event->keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            wcore::PressKey(handleOf(dialog), wcore::Key::Enter);
            return TRUE;
        case GDK_KEY_Escape:
            wcore::PressKey(handleOf(dialog), wcore::Key::Escape);
            return TRUE;
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
            wcore::PressKey(handleOf(dialog), wcore::Key::Space);
            return TRUE;
        case GDK_KEY_Tab:
        case GDK_KEY_KP_Tab:
        case GDK_KEY_ISO_Left_Tab:
        case GDK_KEY_Up:
        case GDK_KEY_Down:
        case GDK_KEY_Left:
        case GDK_KEY_Right:
            return TRUE;
        default:
            return FALSE;
        }
    }

    enum class GtkState { Unknown, Ready, NoDisplay };
    GtkState gtkState_ = GtkState::Unknown;
    std::map<HWND, std::unique_ptr<DialogView>> dialogs_;
    std::map<HWND, DialogView*> owners_;  // control -> its dialog
};

}  // namespace

wcore::Backend& wcore::ActiveBackend()
{
    static GtkBackend backend;
    return backend;
}
