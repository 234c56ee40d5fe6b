#include "virtual_board/request_log.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "text/hex_format.h"

namespace {

// The line as a terminal may show it: printable ASCII as it is, every other byte (and the
// backslash, so that the escapes stay unambiguous) as \xNN. Strings a device chose reach the log.
std::string Printable(std::string_view line) {
    std::string text;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += c;
        } else {
            text += "\\x" + FormatHex(byte, 2);
        }
    }
    return text;
}

}  // namespace

RequestLog::RequestLog(int output, std::size_t capacity)
    : output_(output), capacity_(capacity), readyFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

RequestLog::~RequestLog() {
    if (readyFd_ >= 0) {
        close(readyFd_);
    }
}

void RequestLog::Push(const std::string& line) {
    const std::lock_guard lock(mutex_);
    if (refused_) {
        ++lost_;
        return;
    }
    if (queued_.size() >= capacity_) {
        ++droppedSinceNote_;
        ++lost_;
        return;
    }
    std::string text;
    if (droppedSinceNote_ > 0) {
        text = "(" + std::to_string(droppedSinceNote_) +
               " lines of the log dropped here: standard output was not read in time)\n";
        droppedSinceNote_ = 0;
    }
    text += Printable(line);
    text += '\n';
    if (queued_.empty()) {
        const ssize_t count = output_.Write(text);
        if (count < 0) {
            Refused();
            ++lost_;
            return;
        }
        if (static_cast<std::size_t>(count) == text.size()) {
            return;
        }
        text.erase(0, static_cast<std::size_t>(count));
    }
    Enqueue(std::move(text));
}

void RequestLog::Enqueue(std::string text) {
    queued_.push_back(std::move(text));
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(readyFd_, &one, sizeof one);
}

pollfd RequestLog::Wait() const {
    const std::lock_guard lock(mutex_);
    if (queued_.empty()) {
        return {readyFd_, POLLIN, 0};
    }
    return {output_.Fd(), POLLOUT, 0};
}

void RequestLog::OnReady() {
    const std::lock_guard lock(mutex_);
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(readyFd_, &count, sizeof count);
    WriteQueued();
}

void RequestLog::WriteQueued() {
    while (!queued_.empty()) {
        const std::string& front = queued_.front();
        const ssize_t count = output_.Write(std::string_view(front).substr(frontWritten_));
        if (count < 0) {
            Refused();
            return;
        }
        if (count == 0) {
            return;
        }
        frontWritten_ += static_cast<std::size_t>(count);
        if (frontWritten_ < front.size()) {
            return;
        }
        queued_.pop_front();
        frontWritten_ = 0;
    }
}

void RequestLog::Refused() {
    refused_ = true;
    lost_ += queued_.size();
    queued_.clear();
    frontWritten_ = 0;
}

std::uint64_t RequestLog::Finish(std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::unique_lock lock(mutex_);
    WriteQueued();
    while (!queued_.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd room{output_.Fd(), POLLOUT, 0};
        lock.unlock();
        const int ready = left.count() > 0 ? poll(&room, 1, static_cast<int>(left.count())) : 0;
        lock.lock();
        if (ready <= 0) {
            lost_ += queued_.size();
            queued_.clear();
            break;
        }
        WriteQueued();
    }
    return lost_;
}
