/*
 * Sets the dialog's status text, buttons and progress bar for the ways a run ends. The failed,
 * refused, no-update and copy-failed ends go through showFinalButtons and differ only in the two
 * texts they pass, while ShowDoneState sets its controls itself.
 */
#include "EndStates.h"

#include "StatusTexts.h"
#include "resource.h"

namespace {

void showFinalButtons(CTAVROUpdateDlg* dialog, const char* status, const char* startCaption)
{
    dialog->m_status.SetWindowText(status);
    dialog->GetDlgItem(IDC_START)->ShowWindow(SW_SHOW);
    dialog->GetDlgItem(IDC_PROGRESS)->ShowWindow(SW_HIDE);
    // Start stays visible but disabled, its caption telling the result, so that Close is the
    // button left to press.
    dialog->GetDlgItem(IDC_START)->EnableWindow(FALSE);
    dialog->GetDlgItem(IDC_CLOSE)->EnableWindow(TRUE);
    dialog->SetDlgItemText(IDC_START, startCaption);
    dialog->SetDlgItemText(IDC_CLOSE, text::kCloseCaption);
}

}  // namespace

void ShowFailedState(CTAVROUpdateDlg* dialog) { showFinalButtons(dialog, text::kFailedNetwork, text::kFailedCaption); }

void ShowRefusedState(CTAVROUpdateDlg* dialog)
{
    // Same caption as a network failure; the status text alone tells the two apart.
    showFinalButtons(dialog, text::kFailedVerification, text::kFailedCaption);
}

void ShowNoUpdateNeededState(CTAVROUpdateDlg* dialog)
{
    showFinalButtons(dialog, text::kNoUpdateNeeded, text::kNoUpdateCaption);
}

void ShowCopyFailedState(CTAVROUpdateDlg* dialog) { showFinalButtons(dialog, text::kFailedCopy, text::kFailedCaption); }

// The progress bar stays as the downloads left it.
void ShowDoneState(CTAVROUpdateDlg* dialog)
{
    dialog->m_status.SetWindowText(text::kDone);
    dialog->GetDlgItem(IDC_STATUS)->ShowWindow(SW_SHOW);
    dialog->GetDlgItem(IDC_START)->ShowWindow(SW_SHOW);
    dialog->GetDlgItem(IDC_START)->EnableWindow(FALSE);
    dialog->GetDlgItem(IDC_CLOSE)->EnableWindow(TRUE);
    dialog->SetDlgItemText(IDC_START, text::kDoneCaption);
    dialog->SetDlgItemText(IDC_CLOSE, text::kCloseCaption);
}
