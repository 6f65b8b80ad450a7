// The framework's window system over the window core: every change runs on
// the user-interface thread and is recorded, then shown by the backend.
#include "WindowSystem.h"

#include "Backend.h"
#include "CWnd.h"
#include "UiThread.h"
#include "WindowCore.h"

namespace wcore {
namespace {

constexpr int iconSize = 32;

// Runs `change` on the user-interface thread with the core's lock held and
// the window found; afterwards tells the backend. `dropped` is the result
// when the window is gone or the call could not be handed over.
template <typename Result, typename Change>
Result changeWindow(HWND handle, Property property, Result dropped, Change change)
{
    if (handle == nullptr)
        return dropped;
    Result result = dropped;
    Send([&] {
        {
            std::lock_guard<std::mutex> hold(Lock());
            Window* window = Find(handle);
            if (window == nullptr)
                return;
            result = change(*window);
        }
        ActiveBackend().windowChanged(handle, property);
    });
    return result;
}

template <typename Result, typename Read>
Result readWindow(HWND handle, Result missing, Read read)
{
    std::lock_guard<std::mutex> hold(Lock());
    Window* window = Find(handle);
    return window == nullptr ? missing : read(*window);
}

CWnd* targetOf(HWND dialog)
{
    std::lock_guard<std::mutex> hold(Lock());
    Window* window = Find(dialog);
    return window == nullptr ? nullptr : window->target;
}

LRESULT deliver(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* target = targetOf(dialog);
    return target == nullptr ? 0 : target->WindowProc(message, wParam, lParam);
}

// A dialog's system menu as a Chinese system shows it.
std::vector<MenuItem> defaultSystemMenu()
{
    return {
        {0xF010, MF_ENABLED, "\xD2\xC6\xB6\xAF(&M)"},              // SC_MOVE: 移动(&M)
        {SC_MINIMIZE, MF_ENABLED, "\xD7\xEE\xD0\xA1\xBB\xAF(&N)"},  // 最小化(&N)
        {0, MF_SEPARATOR, ""},
        {SC_CLOSE, MF_ENABLED, "\xB9\xD8\xB1\xD5(&C)"},             // 关闭(&C)
    };
}

MenuItem* findItem(Window& dialog, UINT id)
{
    for (MenuItem& item : dialog.systemMenu)
        if (!(item.flags & MF_SEPARATOR) && item.id == id)
            return &item;
    return nullptr;
}

void makeControls(Window& dialog, const DialogTemplate& dialogTemplate)
{
    for (int i = 0; i < dialogTemplate.controlCount; ++i) {
        const ControlTemplate& control = dialogTemplate.controls[i];
        Window* window = Create();
        window->dialog = dialog.handle;
        window->state.id = control.id;
        window->state.kind = control.kind;
        window->state.text = control.text;
        window->state.visible = true;
        window->state.enabled = true;
        window->state.x = control.x;
        window->state.y = control.y;
        window->state.cx = control.cx;
        window->state.cy = control.cy;
        dialog.controls.push_back(window->handle);
    }
}

// Whether the dialog's control at `index` in tab order can take the focus:
// a visible, enabled tab stop.
bool takesFocus(Window& dialog, size_t index)
{
    const Window* control = Find(dialog.controls[index]);
    return dialog.dialogTemplate->controls[index].tabStop && control->state.visible && control->state.enabled;
}

// The dialog manager's first focus: the first control that can take it.
void focusFirstControl(Window& dialog)
{
    for (size_t i = 0; i < dialog.controls.size(); ++i)
        if (takesFocus(dialog, i)) {
            dialog.focus = dialog.controls[i];
            return;
        }
}

// The next control after the focus, in tab order and round to the focus
// itself, that can take the focus; NULL when none can.
HWND nextFocus(Window& dialog)
{
    const size_t count = dialog.controls.size();
    size_t from = count - 1;  // no control has the focus: from the first
    for (size_t i = 0; i < count; ++i)
        if (dialog.controls[i] == dialog.focus)
            from = i;
    for (size_t step = 1; step <= count; ++step)
        if (takesFocus(dialog, (from + step) % count))
            return dialog.controls[(from + step) % count];
    return nullptr;
}

// WM_NEXTDLGCTL as the dialog manager takes it. With lParam TRUE the focus
// goes to the window wParam names, the dialog or one of its controls; with
// lParam FALSE and wParam 0, to the next control that can take it. (Back to
// the previous one, lParam FALSE with wParam not 0, no caller asks for.)
LRESULT nextDialogControl(HWND dialog, WPARAM wParam, LPARAM lParam)
{
    {
        std::lock_guard<std::mutex> hold(Lock());
        Window* window = Find(dialog);
        if (window == nullptr || window->dialog != dialog)
            return 0;
        HWND target = nullptr;
        if (lParam != FALSE) {
            Window* named = Find(reinterpret_cast<HWND>(wParam));
            target = named != nullptr && named->dialog == dialog ? named->handle : nullptr;
        } else if (wParam == 0) {
            target = nextFocus(*window);
        }
        if (target == nullptr)
            return 0;
        window->focus = target;
    }
    ActiveBackend().windowChanged(dialog, Property::Focus);
    return 0;
}

HWND controlById(Window& dialog, int id)
{
    for (HWND control : dialog.controls)
        if (Find(control)->state.id == id)
            return control;
    return nullptr;
}

// The push button that takes a click, if `control` is one that may.
bool clickable(HWND dialog, HWND control)
{
    std::lock_guard<std::mutex> hold(Lock());
    Window* window = Find(control);
    return TopDialog() == dialog && window != nullptr && window->state.kind == ControlKind::PushButton &&
           window->state.enabled && window->state.visible;
}

void clickButton(HWND dialog, HWND control)
{
    if (!clickable(dialog, control))
        return;
    const int id = readWindow(control, 0, [](Window& w) { return w.state.id; });
    deliver(dialog, WM_COMMAND, static_cast<WPARAM>(MAKELONG(id, BN_CLICKED)), reinterpret_cast<LPARAM>(control));
}

LRESULT progressMessage(Window& bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowState& s = bar.state;
    auto clamp = [&](int position) { return position < s.rangeLow ? s.rangeLow : position > s.rangeHigh ? s.rangeHigh : position; };
    auto setPosition = [&](int position) {
        const int old = s.position;
        s.position = clamp(position);
        Record(bar, Property::Position, CString(), s.position);
        return static_cast<LRESULT>(old);
    };
    switch (message) {
    case PBM_SETRANGE: {
        const LRESULT old = MAKELONG(s.rangeLow, s.rangeHigh);
        s.rangeLow = LOWORD(lParam);
        s.rangeHigh = HIWORD(lParam);
        Record(bar, Property::Range, CString(), static_cast<long>(lParam));
        s.position = clamp(s.position);
        return old;
    }
    case PBM_SETSTEP: {
        const LRESULT old = s.step;
        s.step = static_cast<int>(wParam);
        Record(bar, Property::Step, CString(), s.step);
        return old;
    }
    case PBM_SETPOS:
        return setPosition(static_cast<int>(wParam));
    case PBM_DELTAPOS:
        return setPosition(s.position + static_cast<int>(wParam));
    case PBM_STEPIT: {
        // Past the top the bar starts over from the bottom of its range.
        const int next = s.position + s.step;
        return setPosition(next > s.rangeHigh ? s.rangeLow : next);
    }
    case PBM_GETPOS:
        return s.position;
    default:
        return 0;
    }
}

}  // namespace
}  // namespace wcore

using namespace wcore;

HWND wsys::CreateDialogWindow(UINT templateId, HWND owner, CWnd* target)
{
    const DialogTemplate* dialogTemplate = FindDialogTemplate(templateId);
    if (dialogTemplate == nullptr)
        return nullptr;
    HWND handle;
    {
        std::lock_guard<std::mutex> hold(Lock());
        if (Dialogs().empty())
            OpenForWork();
        Window* dialog = Create();
        handle = dialog->handle;
        dialog->owner = owner;
        dialog->dialogTemplate = dialogTemplate;
        dialog->target = target;
        dialog->state.kind = ControlKind::Text;
        dialog->state.text = dialogTemplate->caption;
        dialog->state.visible = true;
        dialog->state.enabled = true;
        dialog->state.cx = dialogTemplate->cx;
        dialog->state.cy = dialogTemplate->cy;
        dialog->clientWidth = dialogTemplate->cx * 3 / 2;
        dialog->clientHeight = dialogTemplate->cy * 13 / 8;
        dialog->systemMenu = defaultSystemMenu();
        dialog->systemMenuHandle = reinterpret_cast<HMENU>(handle);
        makeControls(*dialog, *dialogTemplate);
    }
    target->Attach(handle);
    if (!ActiveBackend().dialogCreated(handle)) {
        target->Detach();
        wsys::DestroyDialogWindow(handle);
        return nullptr;
    }
    const bool focusFirst = target->WindowProc(WM_INITDIALOG, 0, 0) != 0;
    {
        std::lock_guard<std::mutex> hold(Lock());
        Window* dialog = Find(handle);
        if (focusFirst)
            focusFirstControl(*dialog);
        dialog->ready = true;
        Announce();
    }
    return handle;
}

INT_PTR wsys::RunModalLoop(HWND dialog)
{
    RunLoop([dialog] { return readWindow(dialog, true, [](Window& w) { return w.modalEnded; }); });
    return readWindow(dialog, INT_PTR(-1), [](Window& w) { return w.modalResult; });
}

void wsys::EndModal(HWND dialog, INT_PTR result)
{
    wcore::Send([&] {
        std::lock_guard<std::mutex> hold(Lock());
        Window* window = Find(dialog);
        if (window != nullptr) {
            window->modalEnded = true;
            window->modalResult = result;
        }
    });
    ActiveBackend().wake();
}

void wsys::DestroyDialogWindow(HWND dialog)
{
    wcore::Send([&] {
        bool lastDialog;
        {
            std::lock_guard<std::mutex> hold(Lock());
            Destroy(dialog);
            lastDialog = Dialogs().empty();
        }
        ActiveBackend().dialogDestroyed(dialog);
        if (lastDialog)
            CloseForWork();
    });
}

LRESULT wsys::DefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NEXTDLGCTL)
        return nextDialogControl(window, wParam, lParam);
    if (message != WM_SYSCOMMAND)
        return 0;
    switch (wParam & 0xFFF0) {
    case SC_CLOSE:
        return deliver(window, WM_COMMAND, IDCANCEL, 0);
    case SC_MINIMIZE:
    case SC_RESTORE: {
        const bool iconic = (wParam & 0xFFF0) == SC_MINIMIZE;
        return changeWindow(window, Property::Iconic, LRESULT(0), [&](Window& w) {
            w.state.iconic = iconic;
            Record(w, Property::Iconic, CString(), iconic);
            return LRESULT(0);
        });
    }
    default:
        return 0;
    }
}

HWND wsys::GetDlgItem(HWND dialog, int id)
{
    return readWindow(dialog, HWND(nullptr), [id](Window& w) { return controlById(w, id); });
}

HWND wsys::DialogOf(HWND control)
{
    return readWindow(control, HWND(nullptr), [](Window& w) { return w.dialog != w.handle ? w.dialog : nullptr; });
}

HWND wsys::FocusOf(HWND dialog)
{
    return readWindow(dialog, HWND(nullptr), [](Window& w) { return w.dialog == w.handle ? w.focus : nullptr; });
}

void wsys::SetText(HWND window, const CString& text)
{
    changeWindow(window, Property::Text, 0, [&](Window& w) {
        w.state.text = text;
        Record(w, Property::Text, text, 0);
        return 0;
    });
}

BOOL wsys::Show(HWND window, int command)
{
    return changeWindow(window, Property::Visible, BOOL(FALSE), [&](Window& w) {
        const BOOL wasVisible = w.state.visible;
        w.state.visible = command != SW_HIDE;
        Record(w, Property::Visible, CString(), w.state.visible);
        return wasVisible;
    });
}

BOOL wsys::Enable(HWND window, BOOL enable)
{
    return changeWindow(window, Property::Enabled, BOOL(FALSE), [&](Window& w) {
        const BOOL wasDisabled = !w.state.enabled;
        w.state.enabled = enable != FALSE;
        Record(w, Property::Enabled, CString(), w.state.enabled);
        return wasDisabled;
    });
}

LRESULT wsys::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const ControlKind kind = readWindow(window, ControlKind::Text, [](Window& w) { return w.state.kind; });
    const bool isDialog = readWindow(window, false, [](Window& w) { return w.dialog == w.handle; });
    if (kind == ControlKind::Progress)
        return changeWindow(window, Property::Position, LRESULT(0),
                            [&](Window& w) { return progressMessage(w, message, wParam, lParam); });
    if (isDialog && message == WM_SETICON)
        return changeWindow(window, Property::Icon, LRESULT(0), [&](Window& w) {
            HICON& slot = wParam == ICON_BIG ? w.state.bigIcon : w.state.smallIcon;
            HICON old = slot;
            slot = reinterpret_cast<HICON>(lParam);
            Record(w, Property::Icon, CString(), static_cast<long>(wParam), static_cast<long>(lParam));
            return reinterpret_cast<LRESULT>(old);
        });
    if (!isDialog)
        return 0;
    LRESULT result = 0;
    wcore::Send([&] { result = deliver(window, message, wParam, lParam); });
    return result;
}

BOOL wsys::IsIconic(HWND window)
{
    return readWindow(window, BOOL(FALSE), [](Window& w) { return BOOL(w.state.iconic); });
}

BOOL wsys::GetClientRect(HWND window, RECT* rect)
{
    return readWindow(window, BOOL(FALSE), [rect](Window& w) {
        *rect = RECT{0, 0, w.clientWidth, w.clientHeight};
        return BOOL(TRUE);
    });
}

HMENU wsys::GetSystemMenu(HWND window, BOOL)
{
    return readWindow(window, HMENU(nullptr), [](Window& w) { return w.systemMenuHandle; });
}

BOOL wsys::EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    HWND dialog = readWindow(reinterpret_cast<HWND>(menu), HWND(nullptr), [](Window& w) { return w.handle; });
    return changeWindow(dialog, Property::MenuItem, BOOL(-1), [&](Window& w) {
        MenuItem* entry = findItem(w, item);
        if (entry == nullptr)
            return BOOL(-1);
        const BOOL old = entry->flags & (MF_GRAYED | MF_DISABLED);
        entry->flags = (entry->flags & ~UINT(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
        Record(w, Property::MenuItem, entry->text, static_cast<long>(entry->flags), static_cast<long>(item));
        return old;
    });
}

BOOL wsys::AppendMenu(HMENU menu, UINT flags, UINT_PTR item, const CString& text)
{
    HWND dialog = readWindow(reinterpret_cast<HWND>(menu), HWND(nullptr), [](Window& w) { return w.handle; });
    return changeWindow(dialog, Property::MenuItem, BOOL(FALSE), [&](Window& w) {
        w.systemMenu.push_back(MenuItem{static_cast<UINT>(item), flags, text});
        Record(w, Property::MenuItem, text, static_cast<long>(flags), static_cast<long>(item));
        return BOOL(TRUE);
    });
}

// A device context here is the window it paints.
HDC wsys::BeginPaint(HWND window) { return reinterpret_cast<HDC>(window); }
void wsys::EndPaint(HWND, HDC) {}

BOOL wsys::DrawIcon(HDC dc, int x, int y, HICON icon)
{
    HWND window = reinterpret_cast<HWND>(dc);
    return changeWindow(window, Property::IconDrawn, BOOL(FALSE), [&](Window& w) {
        Record(w, Property::IconDrawn, CString(), x, y);
        return BOOL(icon != nullptr);
    });
}

int wsys::GetSystemMetrics(int index) { return index == SM_CXICON || index == SM_CYICON ? iconSize : 0; }

HICON wsys::LoadIcon(UINT resourceId)
{
    return HasIconResource(resourceId) ? reinterpret_cast<HICON>(static_cast<uintptr_t>(resourceId)) : nullptr;
}

CString wsys::LoadString(UINT id) { return CString(FindStringResource(id)); }

// ---- input -------------------------------------------------------------------

void wcore::Click(HWND dialog, int id)
{
    Post([dialog, id] { clickButton(dialog, wsys::GetDlgItem(dialog, id)); });
}

void wcore::ChooseSystemCommand(HWND dialog, UINT command)
{
    Post([dialog, command] {
        bool enabled;
        {
            std::lock_guard<std::mutex> hold(Lock());
            Window* window = Find(dialog);
            MenuItem* item = window == nullptr ? nullptr : findItem(*window, command);
            enabled = TopDialog() == dialog && item != nullptr && !(item->flags & (MF_GRAYED | MF_DISABLED));
        }
        if (enabled)
            deliver(dialog, WM_SYSCOMMAND, command, 0);
    });
}

void wcore::PressKey(HWND dialog, Key key)
{
    Post([dialog, key] {
        HWND focus = readWindow(dialog, HWND(nullptr), [](Window& w) { return w.focus; });
        const bool onButton = clickable(dialog, focus);
        {
            std::lock_guard<std::mutex> hold(Lock());
            if (TopDialog() != dialog)
                return;
        }
        // A focused push button takes Enter and Space; otherwise Enter is
        // the dialog's OK and Esc always its Cancel.
        if (key != Key::Escape && onButton)
            clickButton(dialog, focus);
        else if (key == Key::Enter)
            deliver(dialog, WM_COMMAND, IDOK, 0);
        else if (key == Key::Escape)
            deliver(dialog, WM_COMMAND, IDCANCEL, 0);
    });
}

void wcore::Repaint(HWND dialog) { PostToDialog(dialog, WM_PAINT, 0, 0); }

void wcore::PostToDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    Post([=] { deliver(dialog, message, wParam, lParam); });
}

void wcore::SetClientSize(HWND dialog, int width, int height)
{
    std::lock_guard<std::mutex> hold(Lock());
    Window* window = Find(dialog);
    if (window != nullptr) {
        window->clientWidth = width;
        window->clientHeight = height;
    }
}

int GetSystemMetrics(int index) { return wsys::GetSystemMetrics(index); }
