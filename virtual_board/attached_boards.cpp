#include "virtual_board/attached_boards.h"

#include <cstdio>
#include <string>

#include "emulator/model/board_event.h"

std::list<EmulatedBoard> AttachBoards(UsbTestbed& testbed, const LauncherOptions& options,
                                      BoardBehaviours& behaviours, RequestLog& log) {
    std::list<EmulatedBoard> boards;
    const unsigned boardCount = options.AttachedBoards();
    for (unsigned number = 1; number <= boardCount; ++number) {
        EmulatedBoardOptions board;
        board.vendorId = options.vendorId;
        board.productId = options.productId;
        board.portAPins = options.portA;
        board.faults = options.faults;
        board.denyAccess = options.denyPermission;
        board.hubPort = number;
        board.keptEvents = 0;  // the log is written out, never read back
        behaviours.Apply(number, board);
        // One board's lines keep their plain form; with several, each says whose it is.
        const std::string prefix = boardCount > 1 ? "board " + std::to_string(number) + ": " : "";
        boards.emplace_back(testbed, board).SetObserver([&log, prefix](const BoardEvent& event) {
            log.Push(prefix + FormatBoardEvent(event));
        });
    }
    return boards;
}

std::vector<EmulatedBoard*> Numbered(std::list<EmulatedBoard>& boards) {
    std::vector<EmulatedBoard*> numbered;
    for (EmulatedBoard& board : boards) {
        numbered.push_back(&board);
    }
    return numbered;
}

void SayWhereBoardsSit(const std::vector<EmulatedBoard*>& boards) {
    if (boards.size() < 2) {
        return;
    }
    std::string where;
    for (std::size_t i = 0; i < boards.size(); ++i) {
        where += (i == 0 ? "board " : ", board ") + std::to_string(i + 1) + " at " +
                 boards[i]->PortPath();
    }
    std::fprintf(stderr, "fx2-virtual-board: %s\n", where.c_str());
}
