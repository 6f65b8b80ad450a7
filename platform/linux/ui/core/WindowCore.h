// The windows' state, for the core's own files. Every field is guarded by
// Lock(); changes are made on the user-interface thread only.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "WindowInspection.h"

class CWnd;

namespace wcore {

struct Window {
    HWND handle = nullptr;
    HWND dialog = nullptr;  // the dialog a control lies on; itself for a dialog
    HWND owner = nullptr;
    const DialogTemplate* dialogTemplate = nullptr;
    CWnd* target = nullptr;  // dialogs only
    WindowState state;
    std::vector<HWND> controls;        // dialogs only, in tab order
    std::vector<MenuItem> systemMenu;  // dialogs only
    HMENU systemMenuHandle = nullptr;
    HWND focus = nullptr;
    std::vector<Change> journal;  // dialogs only: the changes of the dialog and its controls
    bool ready = false;  // WM_INITDIALOG has been handled
    bool modalEnded = false;
    INT_PTR modalResult = 0;
    int clientWidth = 0, clientHeight = 0;
};

std::mutex& Lock();
// NULL when the window is gone. Lock() must be held.
Window* Find(HWND handle);
Window* Create();  // a new window with a fresh handle; Lock() must be held
void Destroy(HWND dialog);  // the dialog and its controls; Lock() must be held
// Wakes the threads that wait for a dialog to be ready. Lock() must be held.
void Announce();
// The dialogs, oldest first. Lock() must be held.
std::vector<Window*> Dialogs();
// The dialog that takes input: the last one made that is still open.
HWND TopDialog();

// Records a change in the dialog's journal. Lock() must be held.
void Record(Window& window, Property property, const CString& text, long value, long value2 = 0);

}  // namespace wcore
