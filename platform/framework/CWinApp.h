// CWinApp, threads and the framework's global functions.
#pragma once

#include "CWnd.h"

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    CWnd* GetMainWnd() const;
    HICON LoadIcon(UINT resourceId) const;
    // Help for the window in front. There are no help files here, so it
    // does nothing (see CWinApp.cpp).
    void OnHelp();

    CWnd* m_pMainWnd;
    const char* m_pszAppName;

    // Work that must not be cut off when the program ends (an installation
    // and its record). Enter returns FALSE once the program has begun to end;
    // the program ends only after every entered section has been left.
    BOOL EnterUninterruptible();
    void LeaveUninterruptible();
    // Called once by the entry point after InitInstance: refuses new sections
    // and waits for the open ones.
    void BeginEnding();

protected:
    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override;
};

CWinApp* AfxGetApp();
void AfxEnableControlContainer();

#define THREAD_PRIORITY_NORMAL 0
typedef UINT (*AFX_THREADPROC)(LPVOID);

class CWinThread {
public:
    BOOL m_bAutoDelete = TRUE;
};

// Starts `proc(param)` on a new thread at once. NULL when no thread could be
// made. The thread object deletes itself when the thread ends.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0, LPSECURITY_ATTRIBUTES security = nullptr);
// Ends the calling framework thread with `exitCode`. The thread's stack is
// unwound, so its objects are destroyed. Never returns.
[[noreturn]] void AfxEndThread(UINT exitCode, BOOL deleteThread = TRUE);

// The framework's entry: runs the application object's InitInstance and
// ends the program as the framework does. Returns the process's exit status.
int AfxWinMain();
