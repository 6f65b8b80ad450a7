#include "CWinApp.h"

#include <condition_variable>
#include <mutex>

#include "WindowSystem.h"

namespace {

CWinApp* theOnlyApp = nullptr;

struct Ending {
    std::mutex lock;
    std::condition_variable sectionLeft;
    bool begun = false;
    int openSections = 0;
};
Ending& ending()
{
    static Ending state;
    return state;
}

}  // namespace

const MessageMap* CWinApp::GetThisMessageMap()
{
    static const MessageMapEntry none[] = {{0, 0, 0, nullptr}};
    static const MessageMap map = {&CCmdTarget::GetThisMessageMap, none};
    return &map;
}
const MessageMap* CWinApp::GetMessageMap() const { return GetThisMessageMap(); }

CWinApp::CWinApp(const char* appName) : m_pMainWnd(nullptr), m_pszAppName(appName) { theOnlyApp = this; }

CWinApp::~CWinApp()
{
    if (theOnlyApp == this)
        theOnlyApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }
CWnd* CWinApp::GetMainWnd() const { return m_pMainWnd; }
HICON CWinApp::LoadIcon(UINT resourceId) const { return wsys::LoadIcon(resourceId); }
// The framework's help opens the application's help file at the topic of
// the window in front, reached by F1 as the command ID_HELP. Programs on this
// framework ship no help file, so there is no topic to show, and a message
// about a missing file would help no one: it does nothing, and no key is
// made into ID_HELP.
void CWinApp::OnHelp() {}

BOOL CWinApp::EnterUninterruptible()
{
    Ending& state = ending();
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.begun)
        return FALSE;
    ++state.openSections;
    return TRUE;
}

void CWinApp::LeaveUninterruptible()
{
    Ending& state = ending();
    std::lock_guard<std::mutex> hold(state.lock);
    --state.openSections;
    state.sectionLeft.notify_all();
}

void CWinApp::BeginEnding()
{
    Ending& state = ending();
    std::unique_lock<std::mutex> hold(state.lock);
    state.begun = true;
    state.sectionLeft.wait(hold, [&] { return state.openSections == 0; });
}

CWinApp* AfxGetApp() { return theOnlyApp; }

// Nothing to set up: the dialogs hold no embedded controls of other kinds.
void AfxEnableControlContainer() {}

int AfxWinMain()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 1;
    app->InitInstance();
    app->BeginEnding();
    return app->ExitInstance();
}
