// What the framework needs from a window system. Each backend (the headless
// and GTK windows on Linux, the real windows on Win32) implements these
// functions once; the framework and the program never see which one runs.
//
// Threads. Windows belong to the thread that created them (the user-interface
// thread). Every function may be called from any thread: a call from another
// thread is handed to the user-interface thread and waited for, as a sent
// message is, so the change is made when the call returns. A handle whose
// window is gone is ignored: the call does nothing and returns 0, FALSE or
// the empty text, and never blocks.
//
// Text is GBK bytes on both sides of this interface.
#pragma once

#include "CString.h"
#include "win32_api.h"

class CWnd;

namespace wsys {

// Creates the dialog window of template `templateId` with its controls, owned
// by `owner` (may be NULL). Messages for the dialog go to `target`'s
// WindowProc, on the user-interface thread. NULL when there is no template.
HWND CreateDialogWindow(UINT templateId, HWND owner, CWnd* target);
// Runs the modal loop of `dialog` until EndModal; returns EndModal's result.
// The loop also carries out calls handed over from other threads.
INT_PTR RunModalLoop(HWND dialog);
void EndModal(HWND dialog, INT_PTR result);
void DestroyDialogWindow(HWND dialog);

// The default processing of a message the dialog's handlers did not take.
LRESULT DefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HWND GetDlgItem(HWND dialog, int id);
// The dialog that `control` lies on; NULL for a window that is no dialog's
// control.
HWND DialogOf(HWND control);
// What of `dialog` has the keyboard focus: one of its controls, the dialog
// itself, or NULL when neither has it.
HWND FocusOf(HWND dialog);
void SetText(HWND window, const CString& text);
BOOL Show(HWND window, int command);
BOOL Enable(HWND window, BOOL enable);
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsIconic(HWND window);
BOOL GetClientRect(HWND window, RECT* rect);

HMENU GetSystemMenu(HWND window, BOOL revert);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR item, const CString& text);

HDC BeginPaint(HWND window);
void EndPaint(HWND window, HDC dc);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
int GetSystemMetrics(int index);

HICON LoadIcon(UINT resourceId);
// Text of string resource `id`; empty when there is none.
CString LoadString(UINT id);

}  // namespace wsys
