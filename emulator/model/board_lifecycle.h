// A board's life on a bus, whatever USB end serves it (the umockdev testbed, the kernel's
// gadgetfs): powered up, answering requests, each numbered and logged with the state after it,
// leaving the bus (pulled, or with an answer of its own), plugged in again freshly powered, and
// re-enumerating with descriptors of its own. Each stay on the bus is a plug, counted from 0: a
// request, an open file or a job carries the plug it belongs to, and one of a plug that has
// gone is not the board's any more. The USB end does what the wire needs (delivering answers,
// taking the device off the bus and putting it on again); this keeps the plugs, the board's
// state as last seen and the events, in order.
//
// Two sides with a lock each, so that a board taking its time (a simulated chip) never holds up
// a question about its state: the board itself, which one thread at a time works (the USB end's
// board thread), and what the host and the log see, from any thread. No call of the second
// side waits for the first; none calls out but to the observer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/model/board_behaviour.h"
#include "emulator/model/board_event.h"
#include "emulator/model/board_faults.h"
#include "emulator/model/board_with_faults.h"

class BoardLifecycle {
public:
    // The board as it is at power-up, with the outside world's value on port A's pins.
    using PowerUp = std::function<std::unique_ptr<BoardBehaviour>(std::uint8_t portAPins)>;
    // Called for each event as it is recorded, in order, with the lock of the second side
    // held: keep it short and do not call back.
    using EventObserver = std::function<void(const BoardEvent&)>;

    struct Settings {
        PowerUp powerUp;
        std::uint8_t portAPins = 0;
        BoardFaults faults;
        std::size_t keptEvents = 0;  // how many of the latest events Events() returns
        EventObserver observer;
    };

    explicit BoardLifecycle(Settings settings);

    // The board itself: one thread at a time --------------------------------------------------

    // True for a board that answers from memory (BoardBehaviour::AnswersAtOnce).
    bool AnswersAtOnce() const { return board_.AnswersAtOnce(); }
    // The board's answer to a request that came in this plug; none if the board has left that
    // plug (it never sees the request).
    std::optional<BoardAnswer> Answer(unsigned plug, const SetupPacket& setup,
                                      std::span<const std::uint8_t> data);
    // After an answer that re-enumerates: the descriptors the board shows now, if a host can
    // enumerate them; none if it stays as it was.
    std::optional<BoardDescriptors> NewDescriptors();
    // The board as at power-up, with the pins the outside world last set: for a plug to come.
    void PowerUpAgain();
    // The descriptors it shows at power-up of its own (BoardBehaviour::Descriptors), if any.
    std::optional<BoardDescriptors> PowerUpDescriptors() const;
    // The pins the outside world set (PinsSet) reach the board, in order with its requests.
    void PutPinsOnBoard(std::uint8_t pins);

    // What the host and the log see: any thread ---------------------------------------------

    unsigned Plug() const;
    bool Plugged() const;
    BoardPorts Ports() const;  // as last seen, with the outside world's pins
    std::vector<BoardEvent> Events() const;
    void SetObserver(EventObserver observer);

    // A request answered: numbered and recorded with what went on the wire both ways (sent:
    // the data stage to the board, reply: to the host) and the board's state after it. If the
    // answer takes the board off the bus and this plug is still the board's, also why it
    // stopped (if it did) and that it left: true then.
    bool Answered(unsigned plug, const SetupPacket& setup, std::span<const std::uint8_t> sent,
                  const BoardAnswer& answer, std::vector<std::uint8_t> reply);
    // The board re-enumerates: the device the host knew in this plug is gone and a new plug
    // begins. False if the plug had gone already (the board was pulled meanwhile).
    bool Reenumerating(unsigned plug);
    // How it shows itself on the bus again.
    void Reenumerated(const BoardDescriptors& descriptors);
    // Pulled out; false if it was out already.
    bool Unplug();
    // Plugged in again: a new plug, before the device appears; false if it was in already.
    bool Replug();
    // Once the board is powered up for it.
    void Replugged();
    // The outside world put these on port A's pins: recorded now, the board gets them in turn.
    void PinsSet(std::uint8_t pins);
    // The USB end could not put the board on the bus: why, and that it left if it was on.
    void CouldNotPlug(const std::string& why);

private:
    BoardEvent StateEvent(BoardEventKind kind) const;  // with mutex_ held
    void Record(const BoardEvent& event);              // with mutex_ held
    void Leave(const std::string& why);                // with mutex_ held

    const PowerUp powerUp_;
    const std::size_t keptEvents_;

    mutable std::mutex boardMutex_;
    BoardWithFaults board_;  // with boardMutex_ held

    mutable std::mutex mutex_;
    BoardPorts ports_;
    std::uint8_t portAPins_;  // the outside world's, kept over a re-plug
    unsigned plug_ = 0;
    bool plugged_ = true;
    unsigned requests_ = 0;
    std::deque<BoardEvent> events_;
    EventObserver observer_;
};
