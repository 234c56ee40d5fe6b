// Cuts what the launcher's terminal sends, in whatever pieces read() returns, into lines. Each
// byte is looked at once, and a line past the limit is not kept: it is dropped whole, with one
// report, so that a long line without a newline costs neither time nor memory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class TerminalLines {
public:
    // Longer than any command, short enough to echo back in a message.
    static constexpr std::size_t kMaxLength = 256;

    // Called for each complete line, without its newline; tooLong: the line was dropped (its
    // text is then empty).
    using LineHandler = std::function<void(const std::string& line, bool tooLong)>;

    void Feed(std::string_view bytes, const LineHandler& onLine);
    // What is held of the line not finished yet: never more than kMaxLength.
    std::size_t Held() const { return partial_.size(); }

private:
    std::string partial_;
    bool tooLong_ = false;
};
