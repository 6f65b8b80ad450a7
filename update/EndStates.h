// The ways a run ends, as the dialog shows them.
#pragma once

#include "TAVROUpdateDlg.h"

// No reply, or a transfer or list that failed: nothing was installed.
void ShowFailedState(CTAVROUpdateDlg* dialog);
// A release that did not verify (its list's signature, version or expiry,
// or a file's size or hash): as failed, with the verification text.
void ShowRefusedState(CTAVROUpdateDlg* dialog);
void ShowNoUpdateNeededState(CTAVROUpdateDlg* dialog);
// The staged files could not be installed; the version record is unchanged.
void ShowCopyFailedState(CTAVROUpdateDlg* dialog);
void ShowDoneState(CTAVROUpdateDlg* dialog);
