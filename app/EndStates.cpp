// The ways a run ends, as the dialog shows them. Start stays disabled in
// each: a second run needs a new start of the program.
#include "DialogTexts.h"
#include "TAVROUpdateDlg.h"

namespace {

// Close, the one button left, takes the focus, so that Enter and Esc end
// the program as its click does.
void focusClose(CTAVROUpdateDlg& dialog)
{
    dialog.GotoDlgCtrl(dialog.GetDlgItem(IDC_CLOSE));
}

void showFinalButtons(CTAVROUpdateDlg& dialog, const char* status, const char* startCaption)
{
    dialog.m_status.SetWindowText(status);
    dialog.GetDlgItem(IDC_START)->ShowWindow(SW_SHOW);
    dialog.GetDlgItem(IDC_PROGRESS)->ShowWindow(SW_HIDE);
    dialog.GetDlgItem(IDC_START)->EnableWindow(FALSE);
    dialog.GetDlgItem(IDC_CLOSE)->EnableWindow(TRUE);
    dialog.SetDlgItemText(IDC_START, startCaption);
    dialog.SetDlgItemText(IDC_CLOSE, text::kCloseCaption);
    focusClose(dialog);
}

// The progress bar stays as the downloads left it.
void showDone(CTAVROUpdateDlg& dialog)
{
    dialog.m_status.SetWindowText(text::kDone);
    dialog.GetDlgItem(IDC_STATUS)->ShowWindow(SW_SHOW);
    dialog.GetDlgItem(IDC_START)->ShowWindow(SW_SHOW);
    dialog.GetDlgItem(IDC_START)->EnableWindow(FALSE);
    dialog.GetDlgItem(IDC_CLOSE)->EnableWindow(TRUE);
    dialog.SetDlgItemText(IDC_START, text::kDoneCaption);
    dialog.SetDlgItemText(IDC_CLOSE, text::kCloseCaption);
    focusClose(dialog);
}

}  // namespace

void CTAVROUpdateDlg::ShowEnd(RunEnd end)
{
    switch (end) {
    case RunEnd::Failed:
        showFinalButtons(*this, text::kFailedNetwork, text::kFailedCaption);
        return;
    case RunEnd::Refused:
        showFinalButtons(*this, text::kFailedVerification, text::kFailedCaption);
        return;
    case RunEnd::NoUpdateNeeded:
        showFinalButtons(*this, text::kNoUpdateNeeded, text::kNoUpdateCaption);
        return;
    case RunEnd::CopyFailed:
        showFinalButtons(*this, text::kFailedCopy, text::kFailedCaption);
        return;
    case RunEnd::Done:
        showDone(*this);
        return;
    }
}
