// The request log never makes a board wait: what the output cannot take at once is queued, and
// what the queue cannot hold is counted and said.
#include "virtual_board/request_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

// A pipe of one page, as a reader who does not read would leave it.
class SmallPipe {
public:
    SmallPipe() {
        pipe2(ends_, O_CLOEXEC);
        fcntl(ends_[1], F_SETPIPE_SZ, 4096);
    }
    ~SmallPipe() {
        close(ends_[0]);
        close(ends_[1]);
    }
    int WriteEnd() const { return ends_[1]; }
    void Fill() {
        fcntl(ends_[1], F_SETFL, O_NONBLOCK);
        const std::string page(4096, 'f');
        while (write(ends_[1], page.data(), page.size()) > 0) {
        }
        fcntl(ends_[1], F_SETFL, 0);
    }
    // Everything in the pipe now, without the filler.
    std::string Drain() {
        fcntl(ends_[0], F_SETFL, O_NONBLOCK);
        std::string text;
        char buffer[4096];
        for (ssize_t count; (count = read(ends_[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text.substr(text.find_first_not_of('f') == std::string::npos
                               ? text.size()
                               : text.find_first_not_of('f'));
    }

private:
    int ends_[2] = {-1, -1};
};

TEST(RequestLog, WritesEachLineAtOnceWhileTheOutputHasRoom) {
    SmallPipe output;
    RequestLog log(output.WriteEnd(), 2);
    ASSERT_TRUE(log.Usable());
    for (const char* line : {"one", "two", "three"}) {
        log.Push(line);
    }
    EXPECT_EQ(output.Drain(), "one\ntwo\nthree\n");
    EXPECT_EQ(log.Wait().events, POLLIN);  // nothing queued: it waits for lines
    EXPECT_EQ(log.Finish(std::chrono::milliseconds(0)), 0u);
}

// A line carries strings a device chose (the product of a re-enumerated board): nothing in it may
// reach the terminal as a control sequence, and a backslash of its own is not taken for one of
// the escapes.
TEST(RequestLog, WritesWhatIsNotPrintableAsHexadecimal) {
    SmallPipe output;
    RequestLog log(output.WriteEnd(), 2);
    log.Push(
        "a\nb\x1B[2J c\x7F d\x9B"
        "31m caf\xC3\xA9 \\x41 ~");
    EXPECT_EQ(output.Drain(), "a\\x0Ab\\x1B[2J c\\x7F d\\x9B31m caf\\xC3\\xA9 \\x5Cx41 ~\n");
}

TEST(RequestLog, QueuesWhatAFullOutputCannotTakeThenDropsAndSaysHowMany) {
    SmallPipe output;
    output.Fill();
    RequestLog log(output.WriteEnd(), 2);
    for (int i = 1; i <= 5; ++i) {
        log.Push("line " + std::to_string(i));  // none of these may wait
    }
    EXPECT_EQ(log.Wait().events, POLLOUT);
    EXPECT_EQ(output.Drain(), "");
    log.OnReady();
    log.Push("line 6");
    EXPECT_EQ(output.Drain(),
              "line 1\nline 2\n"
              "(3 lines of the log dropped here: standard output was not read in time)\n"
              "line 6\n");
    EXPECT_EQ(log.Finish(std::chrono::milliseconds(0)), 3u);
}

TEST(RequestLog, GivesUpAtTheEndOnAnOutputThatStaysFull) {
    SmallPipe output;
    output.Fill();
    RequestLog log(output.WriteEnd(), 10);
    log.Push("a");
    log.Push("b");
    EXPECT_EQ(log.Finish(std::chrono::milliseconds(50)), 2u);
}

}  // namespace
