#include "open_boards.h"

#include <cstdint>
#include <map>

namespace fx2lib {
namespace {

struct Table {
    std::mutex mutex;
    std::map<std::uintptr_t, std::shared_ptr<OpenBoard>> boards;
    // Well away from 0, and aligned as a pointer would be.
    std::uintptr_t nextToken = 0x1000;
};

Table& Boards() {
    static Table table;
    return table;
}

std::uintptr_t TokenValue(const fx2_board* token) {
    return reinterpret_cast<std::uintptr_t>(token);
}

}  // namespace

fx2_board* KeepOpenBoard(std::shared_ptr<OpenBoard> board) {
    Table& table = Boards();
    const std::lock_guard lock(table.mutex);
    const std::uintptr_t token = table.nextToken;
    table.nextToken += 0x10;
    table.boards.emplace(token, std::move(board));
    return reinterpret_cast<fx2_board*>(token);
}

std::shared_ptr<OpenBoard> FindOpenBoard(const fx2_board* token) {
    Table& table = Boards();
    const std::lock_guard lock(table.mutex);
    const auto found = table.boards.find(TokenValue(token));
    return found == table.boards.end() ? nullptr : found->second;
}

std::shared_ptr<OpenBoard> ForgetOpenBoard(const fx2_board* token) {
    Table& table = Boards();
    const std::lock_guard lock(table.mutex);
    const auto found = table.boards.find(TokenValue(token));
    if (found == table.boards.end()) {
        return nullptr;
    }
    std::shared_ptr<OpenBoard> board = std::move(found->second);
    table.boards.erase(found);
    return board;
}

}  // namespace fx2lib
