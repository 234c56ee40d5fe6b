#include "virtual_board/terminal_lines.h"

void TerminalLines::Feed(std::string_view bytes, const LineHandler& onLine) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (!tooLong_ && partial_.size() + piece.size() <= kMaxLength) {
            partial_.append(piece);
        } else {
            tooLong_ = true;
            partial_.clear();
        }
        if (end == std::string_view::npos) {
            return;
        }
        onLine(partial_, tooLong_);
        partial_.clear();
        tooLong_ = false;
        bytes.remove_prefix(end + 1);
    }
}
