// CWnd and the small control classes over it.
//
// A CWnd is bound to a window for as long as the window lives. Its operations
// may be called from any thread (see WindowSystem.h): from the worker they are
// synchronous hand-offs to the user-interface thread. Once the window is gone
// (the dialog unbinds its controls before its windows go), an operation does
// nothing. The binding is read and changed under the framework's lock, so a
// worker may keep calling on an object whose dialog has ended; the object
// itself must stay alive while it does.
#pragma once

#include "CString.h"
#include "MessageMap.h"
#include "win32_api.h"

class CMenu;

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd;

    HWND GetSafeHwnd() const;
    void Attach(HWND window);
    void Detach();

    void SetWindowText(const char* text);
    BOOL ShowWindow(int command);
    // A control that has the keyboard focus passes it on before it is
    // disabled, as a dialog passes it on to its next control.
    BOOL EnableWindow(BOOL enable);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL IsIconic() const;
    // WM_SETICON: the big icon (title bar, task switcher) or the small one.
    HICON SetIcon(HICON icon, BOOL big);
    void GetClientRect(RECT* rect) const;

    // A temporary object for the control, owned by the calling thread; never
    // NULL (a missing control gives an object bound to no window).
    CWnd* GetDlgItem(int id) const;
    void SetDlgItemText(int id, const char* text);
    // A temporary menu object owned by the calling thread; NULL when the
    // window has no system menu.
    CMenu* GetSystemMenu(BOOL revert) const;

    // Called by the backend for every message to this window, on the
    // user-interface thread.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // The default processing of the message being handled.
    LRESULT Default();
    void OnPaint();
    void OnSysCommand(UINT id, LPARAM lParam);

private:
    HWND boundWindow() const;  // m_hWnd when bound, else NULL, read under the lock

    UINT currentMessage_ = 0;
    WPARAM currentWParam_ = 0;
    LPARAM currentLParam_ = 0;
};

class CStatic : public CWnd {};

class CProgressCtrl : public CWnd {};

class CMenu {
public:
    HMENU m_hMenu = nullptr;
    BOOL EnableMenuItem(UINT item, UINT flags);
    BOOL AppendMenu(UINT flags, UINT_PTR item = 0, const char* text = nullptr);
};

class CPaintDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON icon);

    HDC m_hDC;

private:
    HWND window_;
};

// The data exchange: binds member objects to dialog controls by ID.
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

// Binds `control` to the dialog's control `id` when loading; nothing when
// saving.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
