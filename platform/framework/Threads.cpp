#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "CWinApp.h"
#include "PlatformTesting.h"

namespace {

// Thrown by AfxEndThread and caught where the thread began, so that the
// thread's stack is unwound on its way out.
struct ThreadExit {
    UINT code;
};

std::atomic<bool> failNextStart{false};

struct Census {
    std::mutex lock;
    std::condition_variable changed;
    int running = 0;
    UINT lastExitCode = 0;
};
Census& census()
{
    static Census state;
    return state;
}

void countStart(int delta)
{
    Census& state = census();
    std::lock_guard<std::mutex> hold(state.lock);
    state.running += delta;
    state.changed.notify_all();
}

void countExit(UINT code)
{
    Census& state = census();
    std::lock_guard<std::mutex> hold(state.lock);
    --state.running;
    state.lastExitCode = code;
    state.changed.notify_all();
}

}  // namespace

void platform_testing::FailNextThreadStart() { failNextStart = true; }

bool platform_testing::WaitForThreadsToEnd(DWORD timeoutMs, UINT* lastExitCode)
{
    Census& state = census();
    std::unique_lock<std::mutex> hold(state.lock);
    const bool ended = state.changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                              [&] { return state.running == 0; });
    if (lastExitCode != nullptr)
        *lastExitCode = state.lastExitCode;
    return ended;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int, UINT, DWORD, LPSECURITY_ATTRIBUTES)
{
    if (failNextStart.exchange(false))
        return nullptr;
    CWinThread* thread = new CWinThread;
    countStart(+1);
    try {
        std::thread([thread, proc, param] {
            UINT code = 0;
            try {
                code = proc(param);
            } catch (const ThreadExit& exit) {
                code = exit.code;
            }
            if (thread->m_bAutoDelete)
                delete thread;
            countExit(code);
        }).detach();
    } catch (const std::system_error&) {
        countStart(-1);
        delete thread;
        return nullptr;
    }
    return thread;
}

void AfxEndThread(UINT exitCode, BOOL) { throw ThreadExit{exitCode}; }
