#include "emulator/usb/usbfs_board_handler.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

// What a kernel with a modern usbfs offers; libusb then reaps URBs even after an unplug.
constexpr std::uint32_t kCapabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                        USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                        USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
constexpr std::size_t kSetupSize = 8;

void Complete(UMockdevIoctlClient* client, bool ok, int error = 0) {
    umockdev_ioctl_client_complete(client, ok ? 0 : -1, ok ? 0 : error);
}

usbdevfs_urb* UrbOf(UMockdevIoctlData* data) { return reinterpret_cast<usbdevfs_urb*>(data->data); }

bool IsOneOf(unsigned long request, std::initializer_list<unsigned long> requests) {
    return std::find(requests.begin(), requests.end(), request) != requests.end();
}

}  // namespace

UsbfsBoardHandler::UsbfsBoardHandler(std::unique_ptr<BoardBehaviour> board,
                                     std::function<void()> afterScheduledUnplug)
    : base_(umockdev_ioctl_base_new()),
      board_(std::move(board)),
      afterScheduledUnplug_(std::move(afterScheduledUnplug)) {
    g_signal_connect(base_, "handle-ioctl", reinterpret_cast<GCallback>(&HandleIoctl), this);
    g_signal_connect(base_, "client-connected", reinterpret_cast<GCallback>(&ClientConnected),
                     this);
    g_signal_connect(base_, "client-vanished", reinterpret_cast<GCallback>(&ClientVanished), this);
}

UsbfsBoardHandler::~UsbfsBoardHandler() {
    g_signal_handlers_disconnect_by_data(base_, this);
    const std::lock_guard lock(mutex_);
    for (const Urb& urb : inFlight_) {
        g_object_unref(urb.data);
    }
    for (const Urb& urb : completed_) {
        g_object_unref(urb.data);
    }
    g_object_unref(base_);
}

int UsbfsBoardHandler::HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    static_cast<UsbfsBoardHandler*>(self)->Handle(client);
    return TRUE;
}

void UsbfsBoardHandler::ClientConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client,
                                        void* self) {
    auto* handler = static_cast<UsbfsBoardHandler*>(self);
    const std::lock_guard lock(handler->mutex_);
    handler->clients_[client] = handler->plugCount_;
}

void UsbfsBoardHandler::ClientVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client,
                                       void* self) {
    auto* handler = static_cast<UsbfsBoardHandler*>(self);
    const std::lock_guard lock(handler->mutex_);
    handler->clients_.erase(client);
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

void UsbfsBoardHandler::Handle(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    std::unique_lock lock(mutex_);
    const std::size_t eventsBefore = events_.size();
    const bool wasUnplugged = unplugged_;
    if (IsOneOf(request, {USBDEVFS_REAPURB, USBDEVFS_REAPURBNDELAY})) {
        ReapUrb(client);  // a gone client still collects what completed
    } else if (ClientGone(client)) {
        Complete(client, false, ENODEV);
    } else if (request == USBDEVFS_SUBMITURB) {
        SubmitUrb(client);
    } else if (request == USBDEVFS_DISCARDURB) {
        DiscardUrb(client);
    } else if (request == USBDEVFS_GET_CAPABILITIES) {
        UMockdevIoctlData* data = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client),
                                                              0, sizeof kCapabilities, nullptr);
        if (data != nullptr) {
            std::memcpy(data->data, &kCapabilities, sizeof kCapabilities);
            g_object_unref(data);
        }
        Complete(client, data != nullptr, EFAULT);
    } else if (IsOneOf(request, {USBDEVFS_CLAIMINTERFACE, USBDEVFS_RELEASEINTERFACE,
                                 USBDEVFS_SETINTERFACE, USBDEVFS_SETCONFIGURATION,
                                 USBDEVFS_CLEAR_HALT, USBDEVFS_RESETEP, USBDEVFS_RESET})) {
        Complete(client, true);
    } else {
        Complete(client, false, ENOTTY);
    }
    const std::vector<BoardEvent> newEvents(events_.begin() + static_cast<long>(eventsBefore),
                                            events_.end());
    const bool scheduledUnplug = !wasUnplugged && unplugged_;
    const EventObserver observer = observer_;
    lock.unlock();
    if (observer) {
        for (const BoardEvent& event : newEvents) {
            observer(event);
        }
    }
    if (scheduledUnplug && afterScheduledUnplug_) {
        afterScheduledUnplug_();
    }
}

void UsbfsBoardHandler::SubmitUrb(UMockdevIoctlClient* client) {
    UMockdevIoctlData* data = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0,
                                                          sizeof(usbdevfs_urb), nullptr);
    if (data == nullptr) {
        Complete(client, false, EFAULT);
        return;
    }
    usbdevfs_urb* urb = UrbOf(data);
    // Only endpoint 0 exists: the board answers control transfers and nothing else.
    if (urb->type != USBDEVFS_URB_TYPE_CONTROL || urb->endpoint != 0 ||
        urb->buffer_length < static_cast<int>(kSetupSize)) {
        g_object_unref(data);
        Complete(client, false, EINVAL);
        return;
    }
    UMockdevIoctlData* buffer = umockdev_ioctl_data_resolve(
        data, offsetof(usbdevfs_urb, buffer), static_cast<gsize>(urb->buffer_length), nullptr);
    if (buffer == nullptr) {
        g_object_unref(data);
        Complete(client, false, EFAULT);
        return;
    }
    g_object_unref(buffer);  // the URB's data holds it and writes it back with the URB
    int status = 0;
    int actualLength = 0;
    bool unplugAfterwards = false;
    BoardEvent event = AnswerRequest(
        {static_cast<std::uint8_t*>(urb->buffer), static_cast<std::size_t>(urb->buffer_length)},
        status, actualLength, unplugAfterwards);
    urb->status = status;
    urb->actual_length = actualLength;
    if (event.outcome == RequestOutcome::NoAnswer) {
        inFlight_.push_back({client, data});
    } else {
        completed_.push_back({client, data});
    }
    events_.push_back(event);
    if (unplugAfterwards) {
        MarkUnplugged();  // the owner removes the device afterwards
    }
    UpdateGate();
    Complete(client, true);
}

BoardEvent UsbfsBoardHandler::AnswerRequest(std::span<std::uint8_t> buffer, int& status,
                                            int& actualLength, bool& unplugAfterwards) {
    std::array<std::uint8_t, kSetupSize> setupBytes{};
    std::memcpy(setupBytes.data(), buffer.data(), kSetupSize);
    BoardEvent event;
    event.number = ++requests_;
    event.setup = SetupPacket::FromBytes(setupBytes);
    const BoardAnswer answer = board_->Answer(event.setup);
    event.outcome = answer.outcome;
    if (answer.outcome == RequestOutcome::Replied || answer.outcome == RequestOutcome::ShortReply) {
        // wLength is the host's word; the URB's buffer is what it really gave.
        const std::size_t count = std::min(
            {answer.data.size(), std::size_t{event.setup.length}, buffer.size() - kSetupSize});
        event.reply.assign(answer.data.begin(), answer.data.begin() + static_cast<long>(count));
        std::memcpy(buffer.data() + kSetupSize, event.reply.data(), count);
        actualLength = static_cast<int>(count);
    }
    status = event.outcome == RequestOutcome::Stalled ? -EPIPE : 0;
    unplugAfterwards = answer.unplugAfterwards;
    event.ports = board_->Ports();
    return event;
}

void UsbfsBoardHandler::ReapUrb(UMockdevIoctlClient* client) {
    const auto found = std::find_if(completed_.begin(), completed_.end(),
                                    [client](const Urb& urb) { return urb.client == client; });
    if (found == completed_.end()) {
        // Never blocks, not even for REAPURB: an ioctl left waiting would hang the client.
        Complete(client, false, ClientGone(client) ? ENODEV : EAGAIN);
        return;
    }
    UMockdevIoctlData* pointer = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client),
                                                             0, sizeof(void*), nullptr);
    if (pointer == nullptr) {
        Complete(client, false, EFAULT);
        return;
    }
    umockdev_ioctl_data_set_ptr(pointer, 0, found->data);
    g_object_unref(pointer);
    g_object_unref(found->data);
    completed_.erase(found);
    UpdateGate();
    Complete(client, true);
}

void UsbfsBoardHandler::DiscardUrb(UMockdevIoctlClient* client) {
    unsigned long address = 0;
    std::memcpy(&address, umockdev_ioctl_client_get_arg(client)->data, sizeof address);
    const auto found = std::find_if(inFlight_.begin(), inFlight_.end(), [&](const Urb& urb) {
        return urb.client == client && urb.data->client_addr == address;
    });
    if (found == inFlight_.end()) {
        Complete(client, false, EINVAL);
        return;
    }
    UrbOf(found->data)->status = -ENOENT;
    completed_.push_back(*found);
    inFlight_.erase(found);
    UpdateGate();
    Complete(client, true);
}

void UsbfsBoardHandler::CompleteInFlight(int status) {
    for (const Urb& urb : inFlight_) {
        UrbOf(urb.data)->status = status;
        completed_.push_back(urb);
    }
    inFlight_.clear();
}

void UsbfsBoardHandler::UpdateGate() { gate_.SetReady(unplugged_ || !completed_.empty()); }

bool UsbfsBoardHandler::ClientGone(UMockdevIoctlClient* client) const {
    if (unplugged_) {
        return true;
    }
    const auto found = clients_.find(client);
    return found != clients_.end() && found->second < plugCount_;
}

void UsbfsBoardHandler::SetPortAPins(std::uint8_t pins) {
    std::unique_lock lock(mutex_);
    board_->SetPortAPins(pins);
    events_.push_back(StateEvent(BoardEventKind::PortAChanged));
    PublishLatest(lock);
}

void UsbfsBoardHandler::PublishLatest(std::unique_lock<std::mutex>& lock) {
    const BoardEvent event = events_.back();
    const EventObserver observer = observer_;
    lock.unlock();
    if (observer) {
        observer(event);
    }
}

bool UsbfsBoardHandler::MarkUnplugged() {
    if (unplugged_) {
        return false;
    }
    unplugged_ = true;
    CompleteInFlight(-ENODEV);
    events_.push_back(StateEvent(BoardEventKind::Unplugged));
    UpdateGate();
    return true;
}

bool UsbfsBoardHandler::Unplug() {
    std::unique_lock lock(mutex_);
    if (!MarkUnplugged()) {
        return false;
    }
    PublishLatest(lock);
    return true;
}

bool UsbfsBoardHandler::InstallGate(const std::string& nodePath, unsigned mode) {
    const std::lock_guard lock(mutex_);
    const bool installed = gate_.Install(nodePath, mode);
    UpdateGate();
    return installed;
}

void UsbfsBoardHandler::Replug() {
    std::unique_lock lock(mutex_);
    unplugged_ = false;
    UpdateGate();
    ++plugCount_;
    events_.push_back(StateEvent(BoardEventKind::Replugged));
    PublishLatest(lock);
}

BoardEvent UsbfsBoardHandler::StateEvent(BoardEventKind kind) const {
    BoardEvent event;
    event.kind = kind;
    event.ports = board_->Ports();
    return event;
}

BoardPorts UsbfsBoardHandler::Ports() const {
    const std::lock_guard lock(mutex_);
    return board_->Ports();
}

std::vector<BoardEvent> UsbfsBoardHandler::Events() const {
    const std::lock_guard lock(mutex_);
    return events_;
}

void UsbfsBoardHandler::SetObserver(EventObserver observer) {
    const std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}
