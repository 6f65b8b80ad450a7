// CDialog: a modal dialog made from a dialog template.
#pragma once

#include "CWnd.h"

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // Creates the dialog from its template, runs its modal loop and destroys
    // its windows; returns the result given to EndDialog, or -1 when the
    // dialog could not be created.
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    // Gives `control` the keyboard focus, as the dialog manager gives it
    // (WM_NEXTDLGCTL): a push button that takes it becomes the one Enter
    // presses.
    void GotoDlgCtrl(CWnd* control);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    DECLARE_MESSAGE_MAP()

protected:
    UINT m_nIDHelp;
    CWnd* m_pParentWnd;

    // The controls bound by DDX_Control, released when the windows go.
    friend void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
    void rememberBoundControl(CWnd* control);

private:
    void releaseBoundControls();

    CWnd* boundControls_[16] = {};
    int boundCount_ = 0;
};
