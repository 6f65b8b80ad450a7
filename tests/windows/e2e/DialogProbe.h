// The controls of another process's dialog, read and used by ID as a user
// sees and uses them.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

class DialogProbe {
public:
    explicit DialogProbe(HWND dialog) : dialog_(dialog) {}

    HWND Window() const { return dialog_; }

    // The control's text, as UTF-8.
    std::string Text(int id) const;
    bool Visible(int id) const;
    bool Enabled(int id) const;
    int ProgressPosition(int id) const;
    // Whether the control has the keyboard focus of the dialog's thread.
    bool HasFocus(int id) const;
    // A click on the push button, as the mouse gives it.
    void Click(int id) const;
    // A press of the key, as the keyboard gives it to the window in front,
    // which the dialog is made first; false when it could not be.
    bool PressKey(WORD virtualKey) const;

private:
    HWND control(int id) const { return GetDlgItem(dialog_, id); }

    HWND dialog_;
};

// UTF-16 as UTF-8, for comparing with the readable texts of the tests.
std::string Utf8(const std::wstring& text);

}  // namespace e2e
