#include "emulator/gadget/gadget_board.h"

#include <fcntl.h>
#include <linux/usb/functionfs.h>
#include <linux/usb/gadgetfs.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "emulator/gadget/gadgetfs_layout.h"
#include "emulator/model/board_service.h"

namespace {

// While a request is held, how often the board looks whether the host has given it up.
constexpr int kHeldRequestPollMs = 2;
// How long a board that leaves the bus with an answer lets the host collect it first.
constexpr auto kLastAnswerGrace = std::chrono::milliseconds(200);

SetupPacket SetupOf(const usb_ctrlrequest& request) {
    return {request.bRequestType, request.bRequest, request.wValue, request.wIndex,
            request.wLength};
}

// A control write's data stage reaches the board within a few of the controller's ticks.
constexpr auto kDataStageWait = std::chrono::milliseconds(500);
// Above every ordinary process: the board takes each request up before the host's program runs
// again. gadgetfs hands the data stage of a control write over only until the host's next
// request arrives, and the host sends that as soon as the controller has taken the data.
constexpr int kBoardThreadPriority = 10;

}  // namespace

GadgetBoard::GadgetBoard(Settings settings)
    : settings_(std::move(settings)),
      lifecycle_({settings_.powerUp, settings_.portAPins, settings_.faults, 0, settings_.observer}),
      wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

GadgetBoard::~GadgetBoard() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
    if (thread_.joinable()) {
        thread_.join();
    }
    Disconnect();
    close(wake_);
}

std::string GadgetBoard::Start() {
    if (wake_ < 0) {
        return std::string("cannot make an event file: ") + std::strerror(errno);
    }
    std::string error = Connect(lifecycle_.PowerUpDescriptors().value_or(settings_.descriptors));
    if (error.empty()) {
        thread_ = std::thread([this] { Run(); });
    }
    return error;
}

std::string GadgetBoard::Connect(const BoardDescriptors& descriptors) {
    if (settings_.functionfs != nullptr) {
        if (std::string error = settings_.functionfs->Plug(descriptors, endpoint0_);
            !error.empty()) {
            return error;
        }
        holding_ = false;
        return {};
    }
    const int fd = open(settings_.controllerFile.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EBUSY) {
        // gadgetfs is one file system for the whole system: a second mount shows the first.
        return "gadgetfs is in use by another program (it serves one device at a time)";
    }
    if (fd < 0) {
        return "cannot open " + settings_.controllerFile + ": " + std::strerror(errno);
    }
    const std::vector<std::uint8_t> layout = GadgetfsConfiguration(descriptors);
    if (write(fd, layout.data(), layout.size()) != static_cast<ssize_t>(layout.size())) {
        const int error = errno;
        close(fd);
        return "the controller did not take the board's descriptors (" + settings_.controllerFile +
               "): " + std::strerror(error);
    }
    endpoint0_ = fd;
    holding_ = false;
    // The first read tells gadgetfs that the board answers the requests it does not know
    // itself (the strings among them); until then it stalls them.
    ReadEvents();
    return {};
}

void GadgetBoard::Disconnect() {
    if (settings_.functionfs != nullptr && endpoint0_ >= 0) {
        settings_.functionfs->Unplug(endpoint0_);
    } else if (endpoint0_ >= 0) {
        close(endpoint0_);
        endpoint0_ = -1;
    }
    holding_ = false;
}

void GadgetBoard::Post(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
}

void GadgetBoard::RunJobs() {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto drained = read(wake_, &count, sizeof count);
    std::deque<std::function<void()>> jobs;
    {
        const std::lock_guard lock(mutex_);
        jobs.swap(jobs_);
    }
    for (auto& job : jobs) {
        job();
    }
}

void GadgetBoard::Run() {
    sched_param priority{};
    priority.sched_priority = kBoardThreadPriority;
    // Without the right to it (not root), the board answers all the same, with less margin. What
    // the thread starts (a simulated chip's s51, which computes flat out) starts as an ordinary
    // process.
    sched_setscheduler(static_cast<pid_t>(gettid()), SCHED_FIFO | SCHED_RESET_ON_FORK, &priority);
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        std::array<pollfd, 2> fds{{{wake_, POLLIN, 0}, {endpoint0_, POLLIN, 0}}};
        const int watched = endpoint0_;
        // FunctionFS's ep0 is readable all the while a request waits for its answer: a held one
        // is watched through the controller's list of transfers alone.
        const bool watchEndpoint0 =
            endpoint0_ >= 0 && !(holding_ && settings_.functionfs != nullptr);
        const int ready =
            poll(fds.data(), watchEndpoint0 ? 2 : 1, holding_ ? kHeldRequestPollMs : -1);
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (fds[0].revents != 0) {
            RunJobs();
        }
        if (holding_ && !HostWaitsOnEndpoint0(settings_.hostTransfers)) {
            LetGoOfHeldRequest();
        }
        if (!watchEndpoint0 || endpoint0_ != watched) {
            continue;  // unplugged or plugged anew meanwhile
        }
        if ((fds[1].revents & POLLHUP) != 0) {
            // gadgetfs says the host moved on: a new request came, or the host left the bus.
            std::uint8_t none = 0;
            [[maybe_unused]] const auto cleared = read(endpoint0_, &none, 0);
            if (holding_) {
                holding_ = false;
                RefuseUnreadRequest();
            }
        }
        if ((fds[1].revents & POLLIN) != 0) {
            ReadEvents();
        }
    }
}

void GadgetBoard::ReadEvents() {
    if (settings_.functionfs != nullptr) {
        ReadFunctionfsEvents();
        return;
    }
    std::array<usb_gadgetfs_event, 5> events{};
    const ssize_t got = read(endpoint0_, events.data(), sizeof events);
    if (got <= 0) {
        return;  // nothing yet (EAGAIN), or the host moved on (EIDRM): poll says when to look
    }
    const auto count = static_cast<std::size_t>(got) / sizeof(usb_gadgetfs_event);
    for (std::size_t i = 0; i < count && endpoint0_ >= 0; ++i) {
        if (events[i].type == GADGETFS_SETUP) {
            Serve(SetupOf(events[i].u.setup));
        }
        // CONNECT, DISCONNECT and SUSPEND change nothing on a board that has no endpoints of
        // its own to set up.
    }
}

void GadgetBoard::ReadFunctionfsEvents() {
    std::array<usb_functionfs_event, 5> events{};
    const ssize_t got = read(endpoint0_, events.data(), sizeof events);
    if (got <= 0) {
        return;
    }
    const auto count = static_cast<std::size_t>(got) / sizeof(usb_functionfs_event);
    const int reading = endpoint0_;
    for (std::size_t i = 0; i < count && endpoint0_ == reading; ++i) {
        if (events[i].type == FUNCTIONFS_SETUP) {
            Serve(SetupOf(events[i].u.setup));
        } else if (events[i].type == FUNCTIONFS_ENABLE && settings_.configured) {
            // The composite layer set the configuration the function is in.
            settings_.configured();
        }
        // BIND and the rest change nothing on a board without endpoints of its own.
    }
}

void GadgetBoard::Serve(const SetupPacket& setup) {
    if (AcknowledgedByTheEnd(setup)) {
        Carry(setup, {Endpoint0Step::Kind::Acknowledge});
        if (ConfiguresTheDevice(setup) && settings_.configured) {
            settings_.configured();
        }
        return;
    }
    const unsigned plug = lifecycle_.Plug();
    const bool carriesData = !setup.ToHost() && setup.length > 0;
    const std::vector<std::uint8_t> data =
        carriesData ? ReadDataStage(setup.length) : std::vector<std::uint8_t>{};
    // A write whose data did not reach the board (see ReadDataStage) does not reach the board's
    // behaviour either: the log shows it refused.
    const BoardAnswer answer = carriesData && data.size() < setup.length
                                   ? BoardAnswer::Stall()
                                   : lifecycle_.Answer(plug, setup, data).value_or(BoardAnswer{});
    const bool stopped = !answer.stoppedBecause.empty();
    if (!stopped) {
        Carry(setup, StepFor(setup, answer));
    }
    const bool leaves =
        lifecycle_.Answered(plug, setup, data, answer, ReplyOnTheWire(setup, answer));
    if (leaves) {
        if (!stopped) {
            // The board leaves the bus once the host has its answer, as it does on a bus.
            const auto until = std::chrono::steady_clock::now() + kLastAnswerGrace;
            while (HostWaitsOnEndpoint0(settings_.hostTransfers) &&
                   std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        Disconnect();
    } else if (answer.reenumerates) {
        Reenumerate(plug);
    }
}

std::vector<std::uint8_t> GadgetBoard::ReadDataStage(std::uint16_t length) {
    // gadgetfs took the data stage at once; the data is here as soon as the controller has it.
    // gadgetfs's poll does not say when, so the board looks again until then.
    std::vector<std::uint8_t> data(length);
    const auto until = std::chrono::steady_clock::now() + kDataStageWait;
    for (;;) {
        const ssize_t got = read(endpoint0_, data.data(), data.size());
        if (got >= 0) {
            data.resize(static_cast<std::size_t>(got));
            return data;
        }
        // EIDRM: the host's next request came first and took the buffer; this data is lost,
        // and the board takes the request as one without data (a loader's write it refuses).
        if (errno != EAGAIN || std::chrono::steady_clock::now() > until) {
            return {};
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

bool GadgetBoard::Carry(const SetupPacket& setup, const Endpoint0Step& step) {
    using Kind = Endpoint0Step::Kind;
    std::uint8_t none = 0;
    ssize_t result = 0;
    switch (step.kind) {
        case Kind::Send:
            result = write(endpoint0_, step.bytes.data(), step.bytes.size());
            break;
        case Kind::Acknowledge:
            result = read(endpoint0_, &none, 0);
            break;
        case Kind::Stall:
            // gadgetfs stalls a request that is answered in the wrong direction.
            result = setup.ToHost() ? read(endpoint0_, &none, 0) : write(endpoint0_, &none, 0);
            return true;
        case Kind::Hold:
            holding_ = true;
            held_ = setup;
            return true;
        case Kind::Nothing:
            return true;
    }
    if (result < 0 && errno == EIDRM) {
        // The host gave this request up and sent another while the board took its time.
        // FunctionFS has the new one among its events; gadgetfs lost it.
        if (settings_.functionfs == nullptr) {
            RefuseUnreadRequest();
        }
        return false;
    }
    return true;
}

void GadgetBoard::LetGoOfHeldRequest() {
    // The host has given the request up: an answer now reaches nobody (the controller drops it
    // when the next request comes), and gadgetfs is ready for the next request again.
    holding_ = false;
    std::uint8_t none = 0;
    if (settings_.functionfs != nullptr) {
        // A stall, which FunctionFS does at once; an answer would wait for the host. If the
        // host's next request came meanwhile, this finds it (EIDRM) and it stays an event.
        [[maybe_unused]] const auto stalled =
            held_.ToHost() ? read(endpoint0_, &none, 0) : write(endpoint0_, &none, 0);
    } else if (held_.ToHost()) {
        [[maybe_unused]] const auto sent = write(endpoint0_, &none, 0);
    } else {
        [[maybe_unused]] const auto acknowledged = read(endpoint0_, &none, 0);
    }
}

void GadgetBoard::RefuseUnreadRequest() {
    // gadgetfs shows no request while the board is still in the one before: the new one can
    // only be refused (a stall, or the status stage of one without data). It happens only when
    // the host sends again within a few milliseconds of giving a request up.
    std::uint8_t none = 0;
    [[maybe_unused]] const auto refused = read(endpoint0_, &none, 0);
}

void GadgetBoard::Reenumerate(unsigned plug) {
    const std::optional<BoardDescriptors> descriptors = lifecycle_.NewDescriptors();
    if (!descriptors || !lifecycle_.Reenumerating(plug)) {
        return;
    }
    Disconnect();
    const std::string error = Connect(*descriptors);
    lifecycle_.Reenumerated(*descriptors);
    if (!error.empty()) {
        lifecycle_.CouldNotPlug(error);
    }
}

void GadgetBoard::SetPortAPins(std::uint8_t pins) {
    Post([this, pins] {
        lifecycle_.PinsSet(pins);
        lifecycle_.PutPinsOnBoard(pins);
    });
}

void GadgetBoard::Unplug() {
    Post([this] {
        if (endpoint0_ < 0) {
            return;
        }
        Disconnect();
        lifecycle_.Unplug();
    });
}

void GadgetBoard::Replug() {
    Post([this] {
        if (endpoint0_ >= 0) {
            return;
        }
        lifecycle_.PowerUpAgain();
        // A board that names itself at power-up (from its EEPROM, say) may come back otherwise.
        if (const std::string error =
                Connect(lifecycle_.PowerUpDescriptors().value_or(settings_.descriptors));
            !error.empty()) {
            lifecycle_.CouldNotPlug(error);
            return;
        }
        lifecycle_.Replug();
        lifecycle_.Replugged();
    });
}
