// The conformance run of emulator/model/board_rules.h (BoardProtocolSteps) against any
// implementation of the board: one failure for each step whose reply or resulting state differs,
// named after the step.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "emulator/model/board_behaviour.h"
#include "emulator/model/board_service.h"
#include "emulator/model/eeprom_part.h"
#include "emulator/model/eeprom_steps.h"
#include "text/hex_format.h"

// For a failure's message: "latches 77 A5 11 3C 22, port A's pins 5A, mode 0954, enables 00 FF
// ...".
inline void PrintTo(const BoardPorts& ports, std::ostream* out) {
    *out << "latches " << FormatHexBytes(ports.latches, " ") << ", port A's pins "
         << FormatHex(ports.portAPins, 2) << ", mode " << FormatHex(ports.modeWord, 4)
         << ", enables " << FormatHexBytes(ports.directions, " ");
}

inline std::string ShowBoardReply(const BoardAnswer& answer) {
    switch (answer.outcome) {
        case RequestOutcome::Stalled:
            return "stall";
        case RequestOutcome::NoAnswer:
            return "no answer";
        case RequestOutcome::ShortReply:
            return FormatHexBytes(answer.data, " ") + " (short)";
        case RequestOutcome::Replied:
            break;
    }
    return FormatHexBytes(answer.data, " ");
}

inline std::string ShowBoardReply(const BoardReply& reply) {
    return ShowBoardReply(BoardAnswer::Of(reply));
}

inline void ExpectBoardConformance(BoardBehaviour& board) {
    board.SetPortAPins(kConformancePortAPins);
    for (const BoardProtocolStep& step : BoardProtocolSteps()) {
        // As the USB ends hand it over: with its data stage, if it brought one.
        EXPECT_EQ(ShowBoardReply(AnswerOf(board, step.setup, step.data)),
                  ShowBoardReply(step.reply))
            << step.what;
        EXPECT_EQ(board.Ports(), step.after) << step.what;
    }
}

// The EEPROM's conformance runs (emulator/model/eeprom_steps.h): for each, a part as the run
// says (or none), a board made with it freshly powered up, and every step's answer.
inline void ExpectEepromConformance(
    const std::function<std::unique_ptr<BoardBehaviour>(EepromPart*)>& powerUp) {
    for (const EepromConformanceRun& run : EepromConformanceRuns()) {
        std::unique_ptr<EepromPart> part;
        if (run.part) {
            part = std::make_unique<EepromPart>(*run.part, run.contents);
        }
        const auto board = powerUp(part.get());
        board->SetPortAPins(kConformancePortAPins);
        for (const EepromProtocolStep& step : run.steps) {
            EXPECT_EQ(ShowBoardReply(AnswerOf(*board, step.setup, step.data)),
                      ShowBoardReply(step.reply))
                << run.board << ": " << step.what;
        }
    }
}
