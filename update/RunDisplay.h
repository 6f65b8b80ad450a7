// Where a run shows how it goes: the status line, the progress bar, and the
// state it ends in. The run knows nothing of what shows them. The main
// dialog does, each call changing its controls before it returns (a
// synchronous hand-off to the user-interface thread), and doing nothing
// once the dialog's windows are gone.
#pragma once

// The ways a run ends.
enum class RunEnd {
    Failed,          // no reply, or a transfer or list that failed: nothing installed
    Refused,         // a release that did not verify: its list's signature, version or expiry, or a file's size or hash
    NoUpdateNeeded,  // the offered version is not greater than the installed one
    CopyFailed,      // the staged files could not be installed; the record is unchanged
    Done,            // installed and recorded
};

class RunDisplay {
public:
    // The status line's text, GBK bytes.
    virtual void SetStatus(const char* text) = 0;
    virtual void ShowProgressBar() = 0;
    virtual void SetProgressRange(int lowest, int highest) = 0;
    virtual void SetProgressStep(int step) = 0;
    virtual void SetProgressPosition(int position) = 0;
    // One step on, starting over at the range's start past its end.
    virtual void StepProgress() = 0;
    virtual void ShowEnd(RunEnd end) = 0;

protected:
    ~RunDisplay() = default;
};
