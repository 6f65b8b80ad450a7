#include "WindowCore.h"

#include <condition_variable>

namespace wcore {
namespace {

struct Registry {
    std::mutex lock;
    std::condition_variable dialogMade;
    // Handles are never reused, so a stale handle can only miss.
    uintptr_t nextHandle = 0x1000;
    std::map<uintptr_t, Window> windows;
    bool keepJournals = false;
};

Registry& registry()
{
    static Registry state;
    return state;
}

}  // namespace

std::mutex& Lock() { return registry().lock; }

Window* Find(HWND handle)
{
    auto it = registry().windows.find(reinterpret_cast<uintptr_t>(handle));
    return it == registry().windows.end() ? nullptr : &it->second;
}

Window* Create()
{
    Registry& r = registry();
    const uintptr_t handle = r.nextHandle;
    r.nextHandle += 4;
    Window& window = r.windows[handle];
    window.handle = reinterpret_cast<HWND>(handle);
    window.dialog = window.handle;
    window.state.exists = true;
    return &window;
}

void Announce() { registry().dialogMade.notify_all(); }

void Destroy(HWND dialog)
{
    Window* window = Find(dialog);
    if (window == nullptr)
        return;
    for (HWND control : window->controls)
        registry().windows.erase(reinterpret_cast<uintptr_t>(control));
    registry().windows.erase(reinterpret_cast<uintptr_t>(dialog));
}

std::vector<Window*> Dialogs()
{
    std::vector<Window*> dialogs;
    for (auto& entry : registry().windows)
        if (entry.second.dialog == entry.second.handle)
            dialogs.push_back(&entry.second);
    return dialogs;
}

HWND TopDialog()
{
    std::vector<Window*> dialogs = Dialogs();
    return dialogs.empty() ? nullptr : dialogs.back()->handle;
}

void Record(Window& window, Property property, const CString& text, long value, long value2)
{
    Window* dialog = Find(window.dialog);
    if (registry().keepJournals && dialog != nullptr)
        dialog->journal.push_back(Change{window.state.id, property, text, value, value2});
}

// ---- inspection ------------------------------------------------------------

HWND FindDialog(UINT templateId)
{
    std::lock_guard<std::mutex> hold(Lock());
    HWND found = nullptr;
    for (Window* dialog : Dialogs())
        if (dialog->dialogTemplate != nullptr && dialog->dialogTemplate->id == templateId)
            found = dialog->handle;
    return found;
}

HWND WaitForDialog(UINT templateId, DWORD timeoutMs)
{
    std::unique_lock<std::mutex> hold(Lock());
    HWND found = nullptr;
    registry().dialogMade.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
        for (Window* dialog : Dialogs())
            if (dialog->dialogTemplate != nullptr && dialog->dialogTemplate->id == templateId && dialog->ready)
                found = dialog->handle;
        return found != nullptr;
    });
    return found;
}

bool DialogExists(HWND dialog)
{
    std::lock_guard<std::mutex> hold(Lock());
    return Find(dialog) != nullptr;
}

WindowState Inspect(HWND handle)
{
    std::lock_guard<std::mutex> hold(Lock());
    Window* window = Find(handle);
    if (window == nullptr)
        return WindowState();
    WindowState state = window->state;
    Window* dialog = Find(window->dialog);
    state.hasFocus = dialog != nullptr && dialog->focus == handle;
    return state;
}

WindowState InspectControl(HWND dialog, int id)
{
    HWND control = nullptr;
    {
        std::lock_guard<std::mutex> hold(Lock());
        Window* window = Find(dialog);
        if (window == nullptr)
            return WindowState();
        if (id == 0)
            control = dialog;
        for (HWND candidate : window->controls)
            if (control == nullptr && Find(candidate)->state.id == id)
                control = candidate;
    }
    return Inspect(control);
}

std::vector<HWND> Controls(HWND dialog)
{
    std::lock_guard<std::mutex> hold(Lock());
    Window* window = Find(dialog);
    return window == nullptr ? std::vector<HWND>() : window->controls;
}

void KeepJournals()
{
    std::lock_guard<std::mutex> hold(Lock());
    registry().keepJournals = true;
}

std::vector<Change> Journal(HWND dialog)
{
    std::lock_guard<std::mutex> hold(Lock());
    Window* window = Find(dialog);
    return window == nullptr ? std::vector<Change>() : window->journal;
}

std::vector<Change> History(HWND dialog, int control)
{
    std::vector<Change> changes;
    for (const Change& change : Journal(dialog))
        if (change.control == control)
            changes.push_back(change);
    return changes;
}

std::vector<MenuItem> SystemMenu(HWND dialog)
{
    std::lock_guard<std::mutex> hold(Lock());
    Window* window = Find(dialog);
    return window == nullptr ? std::vector<MenuItem>() : window->systemMenu;
}

const DialogTemplate* TemplateOf(HWND dialog)
{
    std::lock_guard<std::mutex> hold(Lock());
    Window* window = Find(dialog);
    return window == nullptr ? nullptr : window->dialogTemplate;
}

HWND OwnerOf(HWND dialog)
{
    std::lock_guard<std::mutex> hold(Lock());
    Window* window = Find(dialog);
    return window == nullptr ? nullptr : window->owner;
}

}  // namespace wcore
