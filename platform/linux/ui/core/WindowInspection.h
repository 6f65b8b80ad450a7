// What a backend or a test may read of the windows the core keeps, and the
// user input it may feed in. Reads take a consistent snapshot under the
// core's lock and may come from any thread; input is queued for the
// user-interface thread and handled as a user's would be there.
#pragma once

#include <string>
#include <vector>

#include "CString.h"
#include "DialogTemplate.h"
#include "win32_api.h"

namespace wcore {

// What changed. A dialog's focus moving (Focus) is shown, not journaled.
enum class Property { Text, Visible, Enabled, Range, Step, Position, Icon, MenuItem, Iconic, IconDrawn, Focus };

// One change of one control (or of the dialog itself, control ID 0), in the
// order the changes were made. `value` holds the new visibility, enabled
// state, position, step, or for a range its packed low/high words; for an
// icon drawn, x in `value` and y in `value2`.
struct Change {
    int control;
    Property property;
    CString text;
    long value;
    long value2;
};

struct MenuItem {
    UINT id;
    UINT flags;
    CString text;  // empty for a separator
};

struct WindowState {
    bool exists = false;
    int id = 0;
    ControlKind kind = ControlKind::Text;
    CString text;
    bool visible = false;
    bool enabled = false;
    int rangeLow = 0, rangeHigh = 100, step = 10, position = 0;
    bool iconic = false;
    HICON bigIcon = nullptr, smallIcon = nullptr;
    bool hasFocus = false;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units, from the template
};

// The live dialog made from `templateId`, the most recent one; NULL if none.
HWND FindDialog(UINT templateId);
// Waits up to `timeoutMs` for such a dialog to exist.
HWND WaitForDialog(UINT templateId, DWORD timeoutMs);
bool DialogExists(HWND dialog);

WindowState Inspect(HWND window);
// Control `id` of `dialog` (0 for the dialog itself).
WindowState InspectControl(HWND dialog, int id);
std::vector<HWND> Controls(HWND dialog);  // in tab order
// From this call on, every dialog keeps a journal of its own changes and its
// controls', which Journal and History give. A program keeps none: its run
// makes two changes for every file of an update, which may have 100,000.
void KeepJournals();
std::vector<Change> Journal(HWND dialog);
std::vector<Change> History(HWND dialog, int control);
std::vector<MenuItem> SystemMenu(HWND dialog);
const DialogTemplate* TemplateOf(HWND dialog);
// The window `dialog` was made owned by; NULL when it has none or is gone.
HWND OwnerOf(HWND dialog);

// Input, as a user gives it. A click reaches only an enabled button of the
// dialog that takes input (the top one); a system command only when its menu
// item is enabled.
void Click(HWND dialog, int id);
void ChooseSystemCommand(HWND dialog, UINT command);
enum class Key { Enter, Escape, Space };
void PressKey(HWND dialog, Key key);
void Repaint(HWND dialog);
// Queues `message` for the dialog as PostMessage does, whatever its source
// (tests of handlers that system menus do not offer).
void PostToDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// For tests of painting: the client area's size in pixels.
void SetClientSize(HWND dialog, int width, int height);

}  // namespace wcore
