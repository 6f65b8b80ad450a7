// Dialog windows made by the dialog manager from the templates in the
// program's resources, with a modal loop of our own.
//
// Every message of a dialog goes to its CWnd's WindowProc: the dialog window
// is subclassed when the dialog manager sends WM_INITDIALOG, and what the
// handlers leave to the default processing goes on to the dialog manager's
// own window procedure.
#include "WindowSystem.h"

#include <map>
#include <mutex>

#include "CWnd.h"

namespace {

const wchar_t kDialogManagerProc[] = L"TavroDialogManagerProc";

struct Modal {
    bool ended = false;
    INT_PTR result = 0;
};

std::mutex& modalLock()
{
    static std::mutex lock;
    return lock;
}
std::map<HWND, Modal>& modals()
{
    static std::map<HWND, Modal> state;
    return state;
}

bool hasEnded(HWND dialog, INT_PTR* result)
{
    std::lock_guard<std::mutex> hold(modalLock());
    auto modal = modals().find(dialog);
    if (modal == modals().end())
        return true;
    *result = modal->second.result;
    return modal->second.ended;
}

CWnd* targetOf(HWND dialog) { return reinterpret_cast<CWnd*>(GetWindowLongPtrW(dialog, GWLP_USERDATA)); }
WNDPROC dialogManagerProcOf(HWND dialog) { return reinterpret_cast<WNDPROC>(GetPropW(dialog, kDialogManagerProc)); }

LRESULT CALLBACK routeToTarget(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* target = targetOf(dialog);
    if (target != nullptr && target->GetSafeHwnd() == dialog)
        return target->WindowProc(message, wParam, lParam);
    return CallWindowProcW(dialogManagerProcOf(dialog), dialog, message, wParam, lParam);
}

// The dialog procedure itself only binds the target; after that the
// subclass above sees every message first, and whatever reaches this
// procedure is left to the dialog manager.
INT_PTR CALLBACK bindTarget(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    CWnd* target = reinterpret_cast<CWnd*>(lParam);
    target->Attach(dialog);
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(target));
    const LONG_PTR dialogManager =
        SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&routeToTarget));
    SetPropW(dialog, kDialogManagerProc, reinterpret_cast<HANDLE>(dialogManager));
    return target->WindowProc(WM_INITDIALOG, wParam, lParam);
}

}  // namespace

HWND wsys::CreateDialogWindow(UINT templateId, HWND owner, CWnd* target)
{
    HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), owner, &bindTarget,
                                     reinterpret_cast<LPARAM>(target));
    if (dialog != nullptr) {
        std::lock_guard<std::mutex> hold(modalLock());
        modals()[dialog] = Modal{};
    }
    return dialog;
}

INT_PTR wsys::RunModalLoop(HWND dialog)
{
    // The owner takes no input while its modal dialog is up.
    HWND owner = GetWindow(dialog, GW_OWNER);
    const bool disableOwner = owner != nullptr && IsWindowEnabled(owner);
    if (disableOwner)
        EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);

    INT_PTR result = 0;
    MSG message;
    while (!hasEnded(dialog, &result)) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT belongs to the loop outside this one.
            PostQuitMessage(static_cast<int>(message.wParam));
            result = IDCANCEL;
            break;
        }
        if (got < 0)
            break;
        if (!IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Enabled again before the dialog goes, so that the owner is activated.
    if (disableOwner)
        EnableWindow(owner, TRUE);
    ShowWindow(dialog, SW_HIDE);
    return result;
}

void wsys::EndModal(HWND dialog, INT_PTR result)
{
    {
        std::lock_guard<std::mutex> hold(modalLock());
        auto modal = modals().find(dialog);
        if (modal == modals().end())
            return;
        modal->second = Modal{true, result};
    }
    // Wakes the loop, which may be waiting for a message.
    PostMessageW(dialog, WM_NULL, 0, 0);
}

void wsys::DestroyDialogWindow(HWND dialog)
{
    // The dialog manager's own procedure takes the window's last messages.
    SetWindowLongPtrW(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(dialogManagerProcOf(dialog)));
    SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
    RemovePropW(dialog, kDialogManagerProc);
    DestroyWindow(dialog);
    std::lock_guard<std::mutex> hold(modalLock());
    modals().erase(dialog);
}

LRESULT wsys::DefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == nullptr || !IsWindow(window))
        return 0;
    WNDPROC dialogManager = dialogManagerProcOf(window);
    if (dialogManager == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return CallWindowProcW(dialogManager, window, message, wParam, lParam);
}
