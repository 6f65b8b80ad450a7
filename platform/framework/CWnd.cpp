#include "CWnd.h"

#include <map>
#include <memory>
#include <mutex>

#include "WindowSystem.h"

namespace {

// Guards every CWnd's binding: the user-interface thread unbinds while a
// worker may be reading.
std::mutex& bindingLock()
{
    static std::mutex lock;
    return lock;
}

// Temporary objects for windows the program reaches by ID. Each thread owns
// its own, as the temporary objects of the framework's handle map are; they
// live until the thread ends.
template <typename T>
T* temporaryFor(std::map<void*, std::unique_ptr<T>>& objects, void* handle)
{
    std::unique_ptr<T>& slot = objects[handle];
    if (!slot)
        slot = std::make_unique<T>();
    return slot.get();
}

// A disabled control cannot keep the keyboard focus, and a dialog whose
// focus is nowhere hears no key, Esc and Enter among them. So before a
// control that has the focus is disabled, the focus moves on as the dialog
// manager moves it (WM_NEXTDLGCTL: the next control in tab order that can
// take it), or, when no other control can, to the dialog itself, where the
// dialog manager puts the focus of a dialog without such a control.
void moveFocusAwayFrom(HWND control)
{
    HWND dialog = wsys::DialogOf(control);
    if (dialog == nullptr || wsys::FocusOf(dialog) != control)
        return;
    wsys::Send(dialog, WM_NEXTDLGCTL, 0, FALSE);
    if (wsys::FocusOf(dialog) == control)
        wsys::Send(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(dialog), TRUE);
}

}  // namespace

CWnd::CWnd() : m_hWnd(nullptr) {}

CWnd::~CWnd() { Detach(); }

HWND CWnd::GetSafeHwnd() const { return boundWindow(); }

void CWnd::Attach(HWND window)
{
    std::lock_guard<std::mutex> hold(bindingLock());
    m_hWnd = window;
}

void CWnd::Detach()
{
    std::lock_guard<std::mutex> hold(bindingLock());
    m_hWnd = nullptr;
}

HWND CWnd::boundWindow() const
{
    std::lock_guard<std::mutex> hold(bindingLock());
    return m_hWnd;
}

void CWnd::SetWindowText(const char* text) { wsys::SetText(boundWindow(), CString(text)); }
BOOL CWnd::ShowWindow(int command) { return wsys::Show(boundWindow(), command); }
BOOL CWnd::EnableWindow(BOOL enable)
{
    const HWND window = boundWindow();
    if (!enable)
        moveFocusAwayFrom(window);
    return wsys::Enable(window, enable);
}
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return wsys::Send(boundWindow(), message, wParam, lParam);
}
HICON CWnd::SetIcon(HICON icon, BOOL big)
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}
BOOL CWnd::IsIconic() const { return wsys::IsIconic(boundWindow()); }
void CWnd::GetClientRect(RECT* rect) const
{
    if (!wsys::GetClientRect(boundWindow(), rect))
        *rect = RECT{0, 0, 0, 0};
}

CWnd* CWnd::GetDlgItem(int id) const
{
    thread_local std::map<void*, std::unique_ptr<CWnd>> temporaries;
    HWND control = wsys::GetDlgItem(boundWindow(), id);
    CWnd* object = temporaryFor(temporaries, control);
    if (control != nullptr && object->GetSafeHwnd() != control)
        object->Attach(control);
    return object;
}

void CWnd::SetDlgItemText(int id, const char* text) { GetDlgItem(id)->SetWindowText(text); }

CMenu* CWnd::GetSystemMenu(BOOL revert) const
{
    thread_local std::map<void*, std::unique_ptr<CMenu>> temporaries;
    HMENU menu = wsys::GetSystemMenu(boundWindow(), revert);
    if (menu == nullptr)
        return nullptr;
    CMenu* object = temporaryFor(temporaries, menu);
    object->m_hMenu = menu;
    return object;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handlers may re-enter WindowProc (a sent message); each level keeps
    // its own message for Default.
    const UINT outerMessage = currentMessage_;
    const WPARAM outerWParam = currentWParam_;
    const LPARAM outerLParam = currentLParam_;
    currentMessage_ = message;
    currentWParam_ = wParam;
    currentLParam_ = lParam;
    LRESULT result = 0;
    if (!DispatchMessageMap(message, wParam, lParam, &result))
        result = Default();
    currentMessage_ = outerMessage;
    currentWParam_ = outerWParam;
    currentLParam_ = outerLParam;
    return result;
}

LRESULT CWnd::Default() { return wsys::DefaultProc(boundWindow(), currentMessage_, currentWParam_, currentLParam_); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }

BOOL CMenu::EnableMenuItem(UINT item, UINT flags) { return wsys::EnableMenuItem(m_hMenu, item, flags); }
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR item, const char* text)
{
    return wsys::AppendMenu(m_hMenu, flags, item, CString(text));
}

CPaintDC::CPaintDC(CWnd* window) : window_(window->GetSafeHwnd()) { m_hDC = wsys::BeginPaint(window_); }
CPaintDC::~CPaintDC() { wsys::EndPaint(window_, m_hDC); }
BOOL CPaintDC::DrawIcon(int x, int y, HICON icon) { return wsys::DrawIcon(m_hDC, x, y, icon); }
