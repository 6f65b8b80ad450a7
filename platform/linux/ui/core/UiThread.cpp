#include "UiThread.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "Backend.h"

namespace wcore {
namespace {

struct Task {
    std::function<void()> work;
    bool finished = false;  // run, or dropped
    bool ran = false;
};

struct Queue {
    std::mutex lock;
    std::condition_variable taskFinished;
    std::deque<std::shared_ptr<Task>> tasks;
    std::thread::id uiThread;
    bool open = false;
};

Queue& queue()
{
    static Queue state;
    return state;
}

void finish(Task& task, bool ran)
{
    task.ran = ran;
    task.finished = true;
}

// One task at a time: a task may open a nested modal loop (the About box),
// which must go on carrying out the tasks queued behind it. Stops as soon as
// the loop is finished, leaving later tasks to the loop outside.
void runQueued(const std::function<bool()>& finished)
{
    Queue& q = queue();
    while (!finished()) {
        std::shared_ptr<Task> task;
        {
            std::lock_guard<std::mutex> hold(q.lock);
            if (q.tasks.empty())
                return;
            task = q.tasks.front();
            q.tasks.pop_front();
        }
        task->work();
        std::lock_guard<std::mutex> hold(q.lock);
        finish(*task, true);
        q.taskFinished.notify_all();
    }
}

void dropQueued()
{
    Queue& q = queue();
    std::lock_guard<std::mutex> hold(q.lock);
    for (const std::shared_ptr<Task>& task : q.tasks)
        finish(*task, false);
    q.tasks.clear();
    q.taskFinished.notify_all();
}

std::shared_ptr<Task> enqueue(std::function<void()> work)
{
    Queue& q = queue();
    auto task = std::make_shared<Task>();
    task->work = std::move(work);
    {
        std::lock_guard<std::mutex> hold(q.lock);
        if (!q.open) {
            finish(*task, false);
            return task;
        }
        q.tasks.push_back(task);
    }
    ActiveBackend().wake();
    return task;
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
    std::shared_ptr<Task> task = enqueue(work);
    Queue& q = queue();
    std::unique_lock<std::mutex> hold(q.lock);
    q.taskFinished.wait(hold, [&] { return task->finished; });
    return task->ran;
}

void Post(std::function<void()> work) { enqueue(std::move(work)); }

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
