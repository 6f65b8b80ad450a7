#include "UiThread.h"

#include <semaphore.h>

#include <cerrno>
#include <deque>
#include <mutex>
#include <thread>

#include "Backend.h"

namespace wcore {
namespace {

// A sent task lives in its sender's frame, which waits on `done` until the
// task has run or been dropped; a posted task is owned by the queue. A
// hand-off costs one wake-up each way: the sender wakes the loop (the
// backend's wake), the loop wakes the sender through the sender's own
// semaphore, so no other thread wakes and the sender takes no lock on its way
// out. The sender may destroy the semaphore as soon as its wait returns, even
// while sem_post is still returning: no thread is blocked on it then.
struct Task {
    explicit Task(const std::function<void()>* work) : sent(work) { sem_init(&done, 0, 0); }
    explicit Task(std::function<void()> work) : posted(std::move(work)) {}
    ~Task()
    {
        if (sent != nullptr)
            sem_destroy(&done);
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    const std::function<void()>* sent = nullptr;
    std::function<void()> posted;
    sem_t done;
    bool ran = false;
};

struct Queue {
    std::mutex lock;
    std::deque<Task*> tasks;
    std::thread::id uiThread;
    bool open = false;
};

Queue& queue()
{
    static Queue state;
    return state;
}

// Hands `task` back to its sender, or deletes it when it was posted. The
// task may be gone once this returns.
void finish(Task* task, bool ran)
{
    if (task->sent == nullptr) {
        delete task;
        return;
    }
    task->ran = ran;
    sem_post(&task->done);
}

// One task at a time: a task may open a nested modal loop (the About box),
// which must go on carrying out the tasks queued behind it. Stops as soon as
// the loop is finished, leaving later tasks to the loop outside.
void runQueued(const std::function<bool()>& finished)
{
    Queue& q = queue();
    while (!finished()) {
        Task* task;
        {
            std::lock_guard<std::mutex> hold(q.lock);
            if (q.tasks.empty())
                return;
            task = q.tasks.front();
            q.tasks.pop_front();
        }
        if (task->sent != nullptr)
            (*task->sent)();
        else
            task->posted();
        finish(task, true);
    }
}

void dropQueued()
{
    std::deque<Task*> dropped;
    {
        Queue& q = queue();
        std::lock_guard<std::mutex> hold(q.lock);
        dropped.swap(q.tasks);
    }
    for (Task* task : dropped)
        finish(task, false);
}

// Queues `task` and wakes the loop; false, with nothing queued, when the
// thread has no dialog to pump.
bool enqueue(Task* task)
{
    Queue& q = queue();
    {
        std::lock_guard<std::mutex> hold(q.lock);
        if (!q.open)
            return false;
        q.tasks.push_back(task);
    }
    ActiveBackend().wake();
    return true;
}

}  // namespace

bool OnUiThread()
{
    Queue& q = queue();
    std::lock_guard<std::mutex> hold(q.lock);
    return q.uiThread == std::this_thread::get_id();
}

bool Send(const std::function<void()>& work)
{
    if (OnUiThread()) {
        work();
        return true;
    }
    Task task(&work);
    if (!enqueue(&task))
        return false;
    while (sem_wait(&task.done) != 0 && errno == EINTR) {
    }
    return task.ran;
}

void Post(std::function<void()> work)
{
    Task* task = new Task(std::move(work));
    if (!enqueue(task))
        delete task;
}

void OpenForWork()
{
    Queue& q = queue();
    std::lock_guard<std::mutex> hold(q.lock);
    q.uiThread = std::this_thread::get_id();
    q.open = true;
}

void CloseForWork()
{
    {
        Queue& q = queue();
        std::lock_guard<std::mutex> hold(q.lock);
        q.open = false;
    }
    dropQueued();
}

void RunLoop(const std::function<bool()>& finished)
{
    for (;;) {
        runQueued(finished);
        if (finished())
            break;
        ActiveBackend().waitForWork();
    }
}

}  // namespace wcore
