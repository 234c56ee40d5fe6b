// The request log on its way from the boards to standard output, never making a board wait.
//
// A line goes out at once, from the thread that logs it, when the output takes it whole without
// waiting and nothing is queued before it: the common case, which keeps each request's line
// ahead of what the program prints after its answer. Otherwise the line joins a bounded queue
// that the launcher's main thread writes out as the output makes room. When the queue is full
// (the reader has fallen behind), new lines are dropped and counted, and a line saying how many
// takes their place once there is room again.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "virtual_board/output_without_waiting.h"

class RequestLog {
public:
    RequestLog(int output, std::size_t capacity);
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // False if the kernel gave no eventfd: the log cannot be used.
    bool Usable() const { return readyFd_ >= 0; }

    // From any thread; waits for nothing but the log's own short lock. What is not printable
    // ASCII in the line goes out as \xNN.
    void Push(const std::string& line);

    // For the launcher's main thread: what to wait for (lines queued, or room for them), and
    // what to do once poll() reported it.
    pollfd Wait() const;
    void OnReady();
    // At the end: writes what is queued, giving the output at most patience to take it.
    // Returns every line lost on the way (dropped from the queue or never written).
    std::uint64_t Finish(std::chrono::milliseconds patience);

private:
    void Enqueue(std::string text);
    void WriteQueued();  // with the lock held
    void Refused();      // with the lock held

    OutputWithoutWaiting output_;
    const std::size_t capacity_;
    const int readyFd_;
    mutable std::mutex mutex_;
    std::deque<std::string> queued_;  // lines with their newlines
    std::size_t frontWritten_ = 0;    // bytes of the first already written
    std::uint64_t droppedSinceNote_ = 0;
    std::uint64_t lost_ = 0;
    bool refused_ = false;  // the output's reader has gone
};
