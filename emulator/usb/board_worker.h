// The board's own thread: runs the jobs posted to it one after another, in the order posted. A
// board that takes its time to answer (a simulated chip, or one that hangs) then holds up only
// itself, never umockdev's thread nor whoever posted the job.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class BoardWorker {
public:
    BoardWorker();
    // Stop()s.
    ~BoardWorker();
    BoardWorker(const BoardWorker&) = delete;
    BoardWorker& operator=(const BoardWorker&) = delete;

    // Jobs posted after Stop are dropped.
    void Post(std::function<void()> job);
    // Lets the job in hand finish, drops the ones still waiting and ends the thread.
    void Stop();

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts once everything above exists
};
