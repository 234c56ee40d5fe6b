#include "emulator/usb/usbfs_board_handler.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <exception>
#include <future>

#include "emulator/model/board_service.h"
#include "emulator/usb/usb_sysfs.h"

namespace {

constexpr std::size_t kSetupSize = 8;
// How long a synchronous control transfer without a timeout of its own waits for the board.
constexpr std::chrono::seconds kLongestControlTransfer{5};

usbdevfs_urb* UrbOf(UMockdevIoctlData* data) { return reinterpret_cast<usbdevfs_urb*>(data->data); }

bool IsOneOf(unsigned long request, std::initializer_list<unsigned long> requests) {
    return std::find(requests.begin(), requests.end(), request) != requests.end();
}

}  // namespace

UsbfsBoardHandler::UsbfsBoardHandler(Settings settings)
    : base_(umockdev_ioctl_base_new()),
      leaveBus_(std::move(settings.leaveBus)),
      reenumerate_(std::move(settings.reenumerate)),
      lifecycle_({std::move(settings.powerUp),
                  settings.portAPins,
                  settings.faults,
                  settings.keptEvents,
                  {}}) {
    if (!lifecycle_.AnswersAtOnce()) {
        worker_.emplace();
    }
    g_signal_connect(base_, "handle-ioctl", reinterpret_cast<GCallback>(&HandleIoctl), this);
    g_signal_connect(base_, "handle-read", reinterpret_cast<GCallback>(&HandleRead), this);
    g_signal_connect(base_, "handle-write", reinterpret_cast<GCallback>(&HandleWrite), this);
    g_signal_connect(base_, "client-connected", reinterpret_cast<GCallback>(&ClientConnected),
                     this);
    g_signal_connect(base_, "client-vanished", reinterpret_cast<GCallback>(&ClientVanished), this);
}

UsbfsBoardHandler::~UsbfsBoardHandler() {
    g_signal_handlers_disconnect_by_data(base_, this);
    if (worker_) {
        worker_->Stop();  // its jobs use the URBs freed below
    }
    const std::lock_guard lock(mutex_);
    for (const Urb& urb : inFlight_) {
        g_object_unref(urb.data);
    }
    for (const Urb& urb : completed_) {
        g_object_unref(urb.data);
    }
    g_object_unref(base_);
}

// No exception may reach umockdev's C code, and every ioctl is completed exactly once, here.
int UsbfsBoardHandler::HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    auto* handler = static_cast<UsbfsBoardHandler*>(self);
    int error = EIO;
    long result = 0;
    try {
        if (umockdev_ioctl_client_get_request(client) == USBDEVFS_CONTROL) {
            int transferred = 0;
            error = handler->ControlTransfer(client, transferred);
            result = transferred;
        } else {
            error = handler->Handle(client, result);
        }
    } catch (...) {
        error = ENOMEM;
    }
    umockdev_ioctl_client_complete(client, error == 0 ? result : -1, error);
    return TRUE;
}

// As usbfs reads: the device descriptor and the configuration's, from where the file's last
// read ended; a device that has left the bus is gone.
int UsbfsBoardHandler::HandleRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    auto* handler = static_cast<UsbfsBoardHandler*>(self);
    const std::lock_guard lock(handler->mutex_);
    if (handler->ClientGone(client)) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return TRUE;
    }
    std::size_t& at = handler->clients_[client].readAt;
    const auto bytes =
        DescriptorsAt(handler->shown_, at,
                      static_cast<std::size_t>(umockdev_ioctl_client_get_arg(client)->data_len));
    at += bytes.size();
    CompleteRead(client, bytes);
    return TRUE;
}

// usbfs has no write().
int UsbfsBoardHandler::HandleWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, void*) {
    umockdev_ioctl_client_complete(client, -1, EINVAL);
    return TRUE;
}

void UsbfsBoardHandler::ClientConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client,
                                        void* self) {
    auto* handler = static_cast<UsbfsBoardHandler*>(self);
    const std::lock_guard lock(handler->mutex_);
    try {
        handler->clients_[client].plug = handler->lifecycle_.Plug();
    } catch (...) {
        // Unknown to the board, the client is served as one of the current plug.
    }
}

void UsbfsBoardHandler::ClientVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client,
                                       void* self) {
    auto* handler = static_cast<UsbfsBoardHandler*>(self);
    const std::lock_guard lock(handler->mutex_);
    handler->clients_.erase(client);
    std::erase_if(handler->claimed_,
                  [client](const auto& claim) { return claim.second == client; });
    const auto owned = [client](const Urb& urb) {
        if (urb.client != client) {
            return false;
        }
        g_object_unref(urb.data);
        return true;
    };
    std::erase_if(handler->inFlight_, owned);
    std::erase_if(handler->completed_, owned);
    handler->UpdateGate();
}

int UsbfsBoardHandler::Handle(UMockdevIoctlClient* client, long& result) {
    std::function<void()> answer;
    int error = 0;
    {
        const std::lock_guard lock(mutex_);
        error = Dispatch(client, result, answer);
    }
    if (answer) {
        OnBoard(std::move(answer));
    }
    return error;
}

int UsbfsBoardHandler::Dispatch(UMockdevIoctlClient* client, long& result,
                                std::function<void()>& answer) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    if (IsOneOf(request, {USBDEVFS_REAPURB, USBDEVFS_REAPURBNDELAY})) {
        return ReapUrb(client);  // a gone client still collects what completed
    }
    if (ClientGone(client)) {
        return ENODEV;
    }
    if (request == USBDEVFS_SUBMITURB) {
        return SubmitUrb(client, answer);
    }
    if (request == USBDEVFS_DISCARDURB) {
        return DiscardUrb(client);
    }
    if (int error = 0; AnswerAboutTheDevice(client, shown_, result, error)) {
        return error;
    }
    if (IsOneOf(request,
                {USBDEVFS_CLAIMINTERFACE, USBDEVFS_RELEASEINTERFACE, USBDEVFS_DISCONNECT_CLAIM,
                 USBDEVFS_GETDRIVER, USBDEVFS_IOCTL, USBDEVFS_DROP_PRIVILEGES})) {
        return InterfaceIoctl(client);
    }
    // The board has nothing to set up or reset: its endpoint 0 takes every request as it is,
    // and it never suspends, so there is nothing to wait for.
    if (IsOneOf(request, {USBDEVFS_SETINTERFACE, USBDEVFS_SETCONFIGURATION, USBDEVFS_CLEAR_HALT,
                          USBDEVFS_RESETEP, USBDEVFS_RESET, USBDEVFS_FORBID_SUSPEND,
                          USBDEVFS_ALLOW_SUSPEND, USBDEVFS_WAIT_FOR_RESUME})) {
        return 0;
    }
    return ENOTTY;
}

// No kernel driver holds an interface in a testbed; a file claims one as usbfs lets it.
int UsbfsBoardHandler::InterfaceIoctl(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* argument = umockdev_ioctl_client_get_arg(client);
    const auto size = static_cast<std::size_t>(_IOC_SIZE(request));
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(argument, 0, size, nullptr);
    if (data == nullptr) {
        return EFAULT;
    }
    unsigned number = 0;
    std::memcpy(&number, data->data, std::min(sizeof number, size));
    int error = 0;
    if (request == USBDEVFS_CLAIMINTERFACE || request == USBDEVFS_DISCONNECT_CLAIM) {
        error = Claim(client, number);  // with no driver to disconnect first
    } else if (request == USBDEVFS_RELEASEINTERFACE) {
        error = Release(client, number);
    } else if (request == USBDEVFS_GETDRIVER) {
        error = ENODATA;
    } else if (request == USBDEVFS_DROP_PRIVILEGES) {
        Client& file = clients_[client];
        file.privilegesDropped = true;
        file.allowedInterfaces &= number;
    } else {  // USBDEVFS_IOCTL: a request for the driver of interface ifno
        usbdevfs_ioctl forDriver{};
        std::memcpy(&forDriver, data->data, std::min(sizeof forDriver, size));
        if (clients_[client].privilegesDropped) {
            error = EACCES;
        } else if (forDriver.ifno < 0 ||
                   !HasInterface(shown_.descriptors, static_cast<unsigned>(forDriver.ifno))) {
            error = EINVAL;
        } else if (forDriver.ioctl_code == USBDEVFS_DISCONNECT) {
            error = ENODATA;  // no driver to let go of
        } else if (forDriver.ioctl_code != USBDEVFS_CONNECT) {
            error = ENOTTY;  // CONNECT finds no driver to bind and says so with 0
        }
    }
    g_object_unref(data);
    return error;
}

int UsbfsBoardHandler::Claim(UMockdevIoctlClient* client, unsigned interface) {
    if (!HasInterface(shown_.descriptors, interface)) {
        return ENOENT;
    }
    const Client& file = clients_[client];
    if (file.privilegesDropped &&
        (interface >= 32 || (file.allowedInterfaces >> interface & 1) == 0)) {
        return EACCES;
    }
    const auto [claim, added] = claimed_.try_emplace(interface, client);
    return added || claim->second == client ? 0 : EBUSY;
}

int UsbfsBoardHandler::Release(UMockdevIoctlClient* client, unsigned interface) {
    const auto claim = claimed_.find(interface);
    if (claim == claimed_.end() || claim->second != client) {
        return EINVAL;
    }
    claimed_.erase(claim);
    return 0;
}

int UsbfsBoardHandler::SubmitUrb(UMockdevIoctlClient* client, std::function<void()>& answer) {
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0,
                                                          sizeof(usbdevfs_urb), nullptr);
    if (data == nullptr) {
        return EFAULT;
    }
    usbdevfs_urb* urb = UrbOf(data);
    // Only endpoint 0 exists: the board answers control transfers and nothing else.
    if (urb->type != USBDEVFS_URB_TYPE_CONTROL || urb->endpoint != 0 ||
        urb->buffer_length < static_cast<int>(kSetupSize)) {
        g_object_unref(data);
        return EINVAL;
    }
    UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
        data, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb->buffer_length), nullptr);
    if (buffer == nullptr) {
        g_object_unref(data);
        return EFAULT;
    }
    g_object_unref(buffer);  // the URB's data holds it and writes it back with the URB
    std::array<std::uint8_t, kSetupSize> setupBytes{};
    std::memcpy(setupBytes.data(), urb->buffer, kSetupSize);
    const SetupPacket setup = SetupPacket::FromBytes(setupBytes);
    std::vector<std::uint8_t> written;
    if (!setup.ToHost()) {
        const auto* stage = static_cast<const std::uint8_t*>(urb->buffer) + kSetupSize;
        written.assign(
            stage,
            stage + std::min<std::size_t>(
                        setup.length, static_cast<std::size_t>(urb->buffer_length) - kSetupSize));
    }
    urb->status = 0;
    urb->actual_length = 0;
    const Urb submitted{client, data, ++urbIds_};
    inFlight_.push_back(submitted);
    answer = [this, id = submitted.id, setup, written, plug = lifecycle_.Plug()] {
        Answer(id, setup, written, plug);
    };
    return 0;
}

int UsbfsBoardHandler::ControlTransfer(UMockdevIoctlClient* client, int& transferred) {
    UMockdevIoctlData* control = umockdev_ioctl_data_resolve(
        umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_ctrltransfer), nullptr);
    if (control == nullptr) {
        return EFAULT;
    }
    const auto* transfer = reinterpret_cast<const usbdevfs_ctrltransfer*>(control->data);
    const SetupPacket setup{transfer->bRequestType, transfer->bRequest, transfer->wValue,
                            transfer->wIndex, transfer->wLength};
    const auto waitAtMost = transfer->timeout == 0
                                ? std::chrono::milliseconds(kLongestControlTransfer)
                                : std::chrono::milliseconds(transfer->timeout);
    UMockdevIoctlData* stage = nullptr;
    if (setup.length > 0) {
        stage = umockdev_ioctl_data_resolve(control, offsetof(usbdevfs_ctrltransfer, data),
                                            setup.length, nullptr);
        if (stage == nullptr) {
            g_object_unref(control);
            return EFAULT;
        }
    }
    std::vector<std::uint8_t> written;
    if (!setup.ToHost() && stage != nullptr) {
        written.assign(stage->data, stage->data + setup.length);
    }
    const auto release = [&] {
        if (stage != nullptr) {
            g_object_unref(stage);
        }
        g_object_unref(control);
    };
    unsigned plug = 0;
    {
        const std::lock_guard lock(mutex_);
        if (ClientGone(client)) {
            release();
            return ENODEV;
        }
        plug = lifecycle_.Plug();
    }
    // The ioctl waits for the board, and umockdev's thread with it; never longer than the
    // transfer's own timeout.
    auto answered = std::make_shared<std::promise<BoardAnswer>>();
    auto answer = answered->get_future();
    OnBoard([this, setup, written, plug, answered] {
        answered->set_value(Answer(std::nullopt, setup, written, plug));
    });
    int error = ETIMEDOUT;
    if (answer.wait_for(waitAtMost) == std::future_status::ready) {
        const BoardAnswer got = answer.get();
        if (got.unplugAfterwards) {
            error = ENODEV;
        } else if (got.outcome == RequestOutcome::Stalled) {
            error = EPIPE;
        } else if (got.outcome != RequestOutcome::NoAnswer) {
            error = 0;
            transferred = setup.length;
            if (setup.ToHost()) {
                const std::size_t count = std::min(got.data.size(), std::size_t{setup.length});
                std::memcpy(stage->data, got.data.data(), count);
                transferred = static_cast<int>(count);
            }
        }
    }
    release();
    return error;
}

BoardAnswer UsbfsBoardHandler::Answer(std::optional<std::uint64_t> urbId, const SetupPacket& setup,
                                      const std::vector<std::uint8_t>& data, unsigned plug) {
    const std::optional<BoardAnswer> answer = lifecycle_.Answer(plug, setup, data);
    if (!answer) {
        // The board left the bus before it took this request up.
        return {RequestOutcome::NoAnswer, {}, true, {}, false};
    }
    // A board that leaves the bus with this answer is gone before the host sees the answer: the
    // next thing the host tries must find it gone.
    if (answer->unplugAfterwards && leaveBus_) {
        leaveBus_(plug);
    }
    const std::lock_guard lock(mutex_);
    std::vector<std::uint8_t> reply = ReplyOnTheWire(setup, *answer);
    const auto found = std::find_if(inFlight_.begin(), inFlight_.end(), [urbId](const Urb& urb) {
        return urbId.has_value() && urb.id == *urbId;
    });
    if (found != inFlight_.end()) {
        Deliver(*found, setup, *answer, reply);
        if (answer->outcome != RequestOutcome::NoAnswer) {
            completed_.push_back(*found);
            inFlight_.erase(found);
        }
    }
    // Recorded before the lock lets the URB be reaped: the log shows the answer before the
    // program can act on it.
    if (lifecycle_.Answered(plug, setup, data, *answer, std::move(reply))) {
        CompleteInFlight(-ENODEV);  // the others; this one has its answer
    }
    UpdateGate();
    if (answer->reenumerates && lifecycle_.Plugged()) {
        // Once the host has this answer: the chip takes its time to start what was loaded.
        OnBoard([this, plug] { Reenumerate(plug); });
    }
    return *answer;
}

void UsbfsBoardHandler::Reenumerate(unsigned plug) {
    const std::optional<BoardDescriptors> descriptors = lifecycle_.NewDescriptors();
    if (!descriptors) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        if (!lifecycle_.Reenumerating(plug)) {
            return;  // pulled meanwhile
        }
        // The device the host knew is gone: what was open on it fails from now on.
        CompleteInFlight(-ENODEV);
        UpdateGate();
    }
    if (reenumerate_) {
        reenumerate_(*descriptors);
    }
    lifecycle_.Reenumerated(*descriptors);
}

void UsbfsBoardHandler::Deliver(const Urb& urb, const SetupPacket& setup, const BoardAnswer& answer,
                                std::vector<std::uint8_t>& reply) {
    usbdevfs_urb* transfer = UrbOf(urb.data);
    const auto room = static_cast<std::size_t>(transfer->buffer_length) - kSetupSize;
    if (!setup.ToHost() && answer.outcome == RequestOutcome::Replied) {
        // A control write: the board took its whole data stage.
        transfer->actual_length = static_cast<int>(std::min(std::size_t{setup.length}, room));
    } else if (answer.outcome == RequestOutcome::Replied ||
               answer.outcome == RequestOutcome::ShortReply) {
        // wLength is the host's word; the URB's buffer is what it really gave.
        reply.resize(std::min(reply.size(), room));
        std::memcpy(static_cast<std::uint8_t*>(transfer->buffer) + kSetupSize, reply.data(),
                    reply.size());
        transfer->actual_length = static_cast<int>(reply.size());
    }
    transfer->status = answer.outcome == RequestOutcome::Stalled ? -EPIPE : 0;
}

int UsbfsBoardHandler::ReapUrb(UMockdevIoctlClient* client) {
    const auto found = std::find_if(completed_.begin(), completed_.end(),
                                    [client](const Urb& urb) { return urb.client == client; });
    if (found == completed_.end()) {
        // Never blocks, not even for REAPURB: an ioctl left waiting would hang the client.
        return ClientGone(client) ? ENODEV : EAGAIN;
    }
    UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client),
                                                             0, sizeof(void*), nullptr);
    if (pointer == nullptr) {
        return EFAULT;
    }
    umockdev_ioctl_data_set_ptr(pointer, 0, found->data);
    g_object_unref(pointer);
    g_object_unref(found->data);
    completed_.erase(found);
    UpdateGate();
    return 0;
}

int UsbfsBoardHandler::DiscardUrb(UMockdevIoctlClient* client) {
    unsigned long address = 0;
    std::memcpy(&address, umockdev_ioctl_client_get_arg(client)->data, sizeof address);
    const auto found = std::find_if(inFlight_.begin(), inFlight_.end(), [&](const Urb& urb) {
        return urb.client == client && urb.data->client_addr == address;
    });
    if (found == inFlight_.end()) {
        return EINVAL;
    }
    UrbOf(found->data)->status = -ENOENT;
    completed_.push_back(*found);
    inFlight_.erase(found);
    UpdateGate();
    return 0;
}

void UsbfsBoardHandler::CompleteInFlight(int status) {
    for (const Urb& urb : inFlight_) {
        UrbOf(urb.data)->status = status;
        completed_.push_back(urb);
    }
    inFlight_.clear();
}

void UsbfsBoardHandler::UpdateGate() {
    gate_.SetReady(!lifecycle_.Plugged() || !completed_.empty());
}

bool UsbfsBoardHandler::ClientGone(UMockdevIoctlClient* client) const {
    if (!lifecycle_.Plugged()) {
        return true;
    }
    const auto found = clients_.find(client);
    return found != clients_.end() && found->second.plug < lifecycle_.Plug();
}

void UsbfsBoardHandler::Show(UsbfsNodeFacts facts) {
    const std::lock_guard lock(mutex_);
    shown_ = std::move(facts);
    claimed_.clear();  // a new device: what was claimed on the old one went with it
}

void UsbfsBoardHandler::SetPortAPins(std::uint8_t pins) {
    lifecycle_.PinsSet(pins);
    // In order with the requests: those before still see the old pins.
    OnBoard([this, pins] { lifecycle_.PutPinsOnBoard(pins); });
}

bool UsbfsBoardHandler::Unplug() {
    const std::lock_guard lock(mutex_);
    if (!lifecycle_.Unplug()) {
        return false;
    }
    CompleteInFlight(-ENODEV);
    UpdateGate();
    return true;
}

bool UsbfsBoardHandler::InstallGate(const std::string& nodePath, unsigned mode) {
    const std::lock_guard lock(mutex_);
    const bool installed = gate_.Install(nodePath, mode);
    UpdateGate();
    return installed;
}

void UsbfsBoardHandler::Replug() {
    // Waited for: what the board shows of itself at power-up (a blank chip's core, or the
    // firmware its EEPROM boots) is known only once it has powered up, and the device must
    // show that, not what the board before the power went showed.
    std::promise<void> poweredUp;
    std::future<void> done = poweredUp.get_future();
    OnBoard([this, &poweredUp] {
        lifecycle_.PowerUpAgain();
        poweredUp.set_value();
    });
    done.wait();
    const std::lock_guard lock(mutex_);
    lifecycle_.Replug();
}

void UsbfsBoardHandler::AnnounceReplug() {
    // After the power-up, which was asked for first.
    OnBoard([this] { lifecycle_.Replugged(); });
}

void UsbfsBoardHandler::OnBoard(std::function<void()> job) {
    if (worker_) {
        worker_->Post(std::move(job));
    } else {
        job();
    }
}

bool UsbfsBoardHandler::Unplugged() const { return !lifecycle_.Plugged(); }

unsigned UsbfsBoardHandler::PlugCount() const { return lifecycle_.Plug(); }

BoardPorts UsbfsBoardHandler::Ports() const { return lifecycle_.Ports(); }

std::vector<BoardEvent> UsbfsBoardHandler::Events() const { return lifecycle_.Events(); }

void UsbfsBoardHandler::SetObserver(EventObserver observer) {
    lifecycle_.SetObserver(std::move(observer));
}
