// A device for unit tests: records every I/O control request and answers as the test says.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/device_names.h"

struct RecordedRequest {
    DWORD code = 0;
    std::vector<std::uint8_t> input;  // the bytes handed in, as they were
    DWORD outputSize = 0;
};

struct ScriptedAnswer {
    bool succeed = true;
    std::vector<std::uint8_t> reply;  // written into the output buffer, at most its size
};

// What a test controls and observes; outlives the devices opened from it.
struct ScriptedBoard {
    std::vector<RecordedRequest> requests;
    ScriptedAnswer answer;     // used for every request
    bool refuseClose = false;  // CloseHandle fails while set
    int opens = 0;
    int closes = 0;
};

class ScriptedDevice : public Device {
public:
    explicit ScriptedDevice(std::shared_ptr<ScriptedBoard> board) : board_(std::move(board)) {}

    bool IoControl(DWORD code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
                   DWORD& bytesReturned) override {
        RecordedRequest request{code, {}, outputSize};
        if (input != nullptr) {
            const auto* bytes = static_cast<const std::uint8_t*>(input);
            request.input.assign(bytes, bytes + inputSize);
        }
        board_->requests.push_back(request);
        if (!board_->answer.succeed) {
            return false;
        }
        const std::size_t count = std::min<std::size_t>(board_->answer.reply.size(), outputSize);
        if (count > 0) {
            std::memcpy(output, board_->answer.reply.data(), count);
        }
        bytesReturned = static_cast<DWORD>(count);
        return true;
    }

    bool Close() override {
        if (board_->refuseClose) {
            return false;
        }
        ++board_->closes;
        return true;
    }

private:
    std::shared_ptr<ScriptedBoard> board_;
};

// Serves a scripted board behind a device name for the lifetime of the object.
class ServedScriptedBoard {
public:
    explicit ServedScriptedBoard(std::string name = "Ezusb-0")
        : name_(std::move(name)), board_(std::make_shared<ScriptedBoard>()) {
        auto board = board_;
        ServeDeviceName(name_, [board](std::string_view) -> std::unique_ptr<Device> {
            ++board->opens;
            return std::make_unique<ScriptedDevice>(board);
        });
    }
    ~ServedScriptedBoard() { ServeDeviceName(name_, nullptr); }
    ServedScriptedBoard(const ServedScriptedBoard&) = delete;
    ServedScriptedBoard& operator=(const ServedScriptedBoard&) = delete;

    ScriptedBoard& operator*() { return *board_; }
    ScriptedBoard* operator->() { return board_.get(); }

private:
    std::string name_;
    std::shared_ptr<ScriptedBoard> board_;
};
