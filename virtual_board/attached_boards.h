// The boards the launcher plugs into the testbed, numbered from 1.
#pragma once

#include <list>
#include <vector>

#include "emulator/usb/emulated_board.h"
#include "emulator/usb/usb_testbed.h"
#include "virtual_board/board_behaviours.h"
#include "virtual_board/launcher_options.h"
#include "virtual_board/request_log.h"

// Board N sits at hub port N and writes each of its events to the log; with several boards each
// line says whose it is. The log must outlive the boards.
std::list<EmulatedBoard> AttachBoards(UsbTestbed& testbed, const LauncherOptions& options,
                                      BoardBehaviours& behaviours, RequestLog& log);

// Board N at index N - 1.
std::vector<EmulatedBoard*> Numbered(std::list<EmulatedBoard>& boards);

// With more than one board, says on standard error where each sits:
// "fx2-virtual-board: board 1 at 1-1, board 2 at 1-2".
void SayWhereBoardsSit(const std::vector<EmulatedBoard*>& boards);
