#include "emulator/model/board_lifecycle.h"

#include <utility>

#include "emulator/model/board_service.h"

BoardLifecycle::BoardLifecycle(Settings settings)
    : powerUp_(std::move(settings.powerUp)),
      keptEvents_(settings.keptEvents),
      board_(powerUp_(settings.portAPins), settings.faults),
      ports_(board_.Ports()),
      portAPins_(settings.portAPins),
      observer_(std::move(settings.observer)) {}

std::optional<BoardAnswer> BoardLifecycle::Answer(unsigned plug, const SetupPacket& setup,
                                                  std::span<const std::uint8_t> data) {
    {
        const std::lock_guard lock(mutex_);
        if (!plugged_ || plug != plug_) {
            return std::nullopt;
        }
    }
    BoardAnswer answer;
    BoardPorts ports;
    {
        const std::lock_guard board(boardMutex_);
        answer = AnswerOf(board_, setup, data);
        ports = board_.Ports();
    }
    const std::lock_guard lock(mutex_);
    ports_ = ports;
    return answer;
}

std::optional<BoardDescriptors> BoardLifecycle::NewDescriptors() {
    std::optional<BoardDescriptors> descriptors;
    BoardPorts ports;
    {
        const std::lock_guard board(boardMutex_);
        try {
            descriptors = board_.Reenumerate();
        } catch (...) {
            // A board that cannot say what it shows stays as it was.
        }
        ports = board_.Ports();
    }
    {
        const std::lock_guard lock(mutex_);
        ports_ = ports;
    }
    if (descriptors && !Enumerable(*descriptors)) {
        descriptors.reset();
    }
    return descriptors;
}

void BoardLifecycle::PowerUpAgain() {
    std::uint8_t pins = 0;
    {
        const std::lock_guard lock(mutex_);
        pins = portAPins_;
    }
    BoardPorts ports;
    {
        const std::lock_guard board(boardMutex_);
        // Port A's pins belong to the outside world and keep their value; all else starts
        // afresh.
        try {
            board_.Replace(powerUp_(pins));
        } catch (...) {
            // The old board stays: better a board with its old latches than none.
        }
        ports = board_.Ports();
    }
    const std::lock_guard lock(mutex_);
    ports_ = ports;
}

void BoardLifecycle::PutPinsOnBoard(std::uint8_t pins) {
    BoardPorts ports;
    {
        const std::lock_guard board(boardMutex_);
        board_.SetPortAPins(pins);
        ports = board_.Ports();
    }
    const std::lock_guard lock(mutex_);
    ports_ = ports;
}

unsigned BoardLifecycle::Plug() const {
    const std::lock_guard lock(mutex_);
    return plug_;
}

bool BoardLifecycle::Plugged() const {
    const std::lock_guard lock(mutex_);
    return plugged_;
}

BoardPorts BoardLifecycle::Ports() const {
    const std::lock_guard lock(mutex_);
    return ports_;
}

std::vector<BoardEvent> BoardLifecycle::Events() const {
    const std::lock_guard lock(mutex_);
    return {events_.begin(), events_.end()};
}

void BoardLifecycle::SetObserver(EventObserver observer) {
    const std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

bool BoardLifecycle::Answered(unsigned plug, const SetupPacket& setup,
                              std::span<const std::uint8_t> sent, const BoardAnswer& answer,
                              std::vector<std::uint8_t> reply) {
    const std::lock_guard lock(mutex_);
    BoardEvent event;
    event.number = ++requests_;
    event.setup = setup;
    event.sent.assign(sent.begin(), sent.end());
    event.outcome = answer.outcome;
    event.reply = std::move(reply);
    event.ports = ports_;
    Record(event);
    if (!answer.unplugAfterwards || !plugged_ || plug != plug_) {
        return false;
    }
    Leave(answer.stoppedBecause);
    return true;
}

bool BoardLifecycle::Reenumerating(unsigned plug) {
    const std::lock_guard lock(mutex_);
    if (!plugged_ || plug != plug_) {
        return false;
    }
    ++plug_;
    return true;
}

void BoardLifecycle::Reenumerated(const BoardDescriptors& descriptors) {
    const std::lock_guard lock(mutex_);
    BoardEvent event = StateEvent(BoardEventKind::Reenumerated);
    event.reason = ShownAs(descriptors);
    Record(event);
}

bool BoardLifecycle::Unplug() {
    const std::lock_guard lock(mutex_);
    if (!plugged_) {
        return false;
    }
    Leave({});
    return true;
}

bool BoardLifecycle::Replug() {
    const std::lock_guard lock(mutex_);
    if (plugged_) {
        return false;
    }
    plugged_ = true;
    ++plug_;
    return true;
}

void BoardLifecycle::Replugged() {
    const std::lock_guard lock(mutex_);
    Record(StateEvent(BoardEventKind::Replugged));
}

void BoardLifecycle::PinsSet(std::uint8_t pins) {
    const std::lock_guard lock(mutex_);
    portAPins_ = pins;
    ports_.portAPins = pins;
    Record(StateEvent(BoardEventKind::PortAChanged));
}

void BoardLifecycle::CouldNotPlug(const std::string& why) {
    const std::lock_guard lock(mutex_);
    if (plugged_) {
        Leave(why);
        return;
    }
    BoardEvent stopped = StateEvent(BoardEventKind::Stopped);
    stopped.reason = why;
    Record(stopped);
}

BoardEvent BoardLifecycle::StateEvent(BoardEventKind kind) const {
    BoardEvent event;
    event.kind = kind;
    event.ports = ports_;
    return event;
}

void BoardLifecycle::Record(const BoardEvent& event) {
    if (keptEvents_ > 0) {
        if (events_.size() == keptEvents_) {
            events_.pop_front();
        }
        events_.push_back(event);
    }
    if (observer_) {
        observer_(event);
    }
}

void BoardLifecycle::Leave(const std::string& why) {
    if (!why.empty()) {
        BoardEvent stopped = StateEvent(BoardEventKind::Stopped);
        stopped.reason = why;
        Record(stopped);
    }
    plugged_ = false;
    Record(StateEvent(BoardEventKind::Unplugged));
}

std::optional<BoardDescriptors> BoardLifecycle::PowerUpDescriptors() const {
    const std::lock_guard board(boardMutex_);
    return board_.Descriptors();
}
