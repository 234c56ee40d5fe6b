#include "emulator/chip/blank_chip.h"

#include <algorithm>

#include "emulator/chip/string_descriptor.h"

namespace {

constexpr std::uint8_t kLoadRequest = 0xA0;
constexpr std::uint8_t kToDevice = 0x40;    // vendor request, data stage to the device
constexpr std::uint8_t kFromDevice = 0xC0;  // vendor request, data stage to the host
constexpr unsigned kCpucs = 0xE600;
constexpr std::uint8_t kCpuReset = 0x01;

constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint16_t kDeviceDescriptor = 0x0100;
constexpr std::uint16_t kConfigurationDescriptor = 0x0200;
constexpr std::uint16_t kStringDescriptor = 0x0300;
constexpr std::uint16_t kUsEnglish = 0x0409;
constexpr std::size_t kManufacturerIndex = 14;  // in the device descriptor
constexpr std::size_t kProductIndex = 15;

BoardAnswer Replied(std::vector<std::uint8_t> data) {
    return {RequestOutcome::Replied, std::move(data), false, {}, false};
}

BoardAnswer NoAnswer() { return {RequestOutcome::NoAnswer, {}, false, {}, false}; }

// A GET_DESCRIPTOR request's data stage, or nothing if the firmware did not answer it.
std::optional<std::vector<std::uint8_t>> Descriptor(SimulatedChip& chip, std::uint16_t value,
                                                    std::uint16_t index, std::uint16_t length) {
    const auto reply = chip.Setup({0x80, kGetDescriptor, value, index, length});
    if (!reply || !reply->answered || reply->stalled || !reply->protocolError.empty()) {
        return std::nullopt;
    }
    return reply->data;
}

// A string as the kernel reads it at enumeration: empty when the index is 0 or the firmware
// gives none.
std::string StringText(SimulatedChip& chip, std::uint8_t index) {
    const auto descriptor =
        index == 0 ? std::nullopt : Descriptor(chip, kStringDescriptor | index, kUsEnglish, 255);
    return descriptor ? StringDescriptorText(*descriptor) : std::string();
}

}  // namespace

BlankChip::BlankChip(std::string idleWaitLibrary, std::uint8_t portAPins)
    : idleWaitLibrary_(std::move(idleWaitLibrary)),
      ram_(kChipDataRamEnd),
      loaded_(kChipDataRamEnd) {
    ports_.portAPins = portAPins;
}

void BlankChip::SetPortAPins(std::uint8_t pins) {
    ports_.portAPins = pins;
    if (running_) {
        running_->SetPortAPins(pins);
    }
}

BoardAnswer BlankChip::AnswerWrite(const SetupPacket& setup, std::span<const std::uint8_t> data) {
    if (setup.request == kLoadRequest &&
        (setup.requestType == kToDevice || setup.requestType == kFromDevice)) {
        return AnswerLoad(setup, data);
    }
    if (!firmwareHasEndpointZero_) {
        return core_.Answer(setup);
    }
    // The firmware's requests wait (the core NAKs them) while its CPU is held.
    return running_ && !handedOver_ ? AnswerAsFirmware(setup, data) : NoAnswer();
}

BoardAnswer BlankChip::AnswerLoad(const SetupPacket& setup, std::span<const std::uint8_t> dataOut) {
    const unsigned address = setup.value;
    const unsigned end = address + setup.length;
    const bool isCpucs = address == kCpucs && setup.length == 1;
    if (!InChipRam(address, end) && !isCpucs) {
        return BoardAnswer::Stall();
    }
    if (setup.requestType == kFromDevice) {
        if (isCpucs) {
            return Replied({static_cast<std::uint8_t>(cpuHeld_ ? kCpuReset : 0)});
        }
        // A running firmware may have written there itself.
        if (running_) {
            if (auto bytes = running_->ReadXram(address, setup.length)) {
                return Replied(std::move(*bytes));
            }
        }
        return Replied({ram_.begin() + address, ram_.begin() + end});
    }
    if (dataOut.size() != setup.length) {
        return BoardAnswer::Stall();
    }
    if (isCpucs) {
        return SetCpuReset((dataOut[0] & kCpuReset) != 0);
    }
    std::copy(dataOut.begin(), dataOut.end(), ram_.begin() + address);
    std::fill(loaded_.begin() + address, loaded_.begin() + end, true);
    if (running_) {
        running_->WriteXram(address, dataOut);
    } else if (cpuHeld_) {
        HeldChip().Load(address, dataOut);
    }
    return Replied({});
}

// Held, the CPU stops: the image it ran is gone from the simulation (what it wrote to RAM with
// it). Let run, it starts before the write's status stage: the image runs for as long as that
// stage may take, and a firmware that has left the bus by then has made the write fail (a real
// host sees an error; here it is a stall). The board shows itself anew all the same.
BoardAnswer BlankChip::SetCpuReset(bool held) {
    const bool released = cpuHeld_ && !held;
    cpuHeld_ = held;
    if (held) {
        running_.reset();
        HeldChip();
        return Replied({});
    }
    if (!released) {
        return Replied({});
    }
    running_ = std::move(held_);
    if (!running_) {
        running_ = std::make_unique<SimulatedChip>(LoadedImage(), idleWaitLibrary_,
                                                   SimulatedChip::StartUp::HandOver);
    } else {
        running_->Release(SimulatedChip::StartUp::HandOver);
    }
    handedOver_ = true;
    running_->SetPortAPins(ports_.portAPins);
    BoardAnswer answer = running_->LeftBusInHandOver() ? BoardAnswer::Stall() : Replied({});
    answer.reenumerates = true;
    return answer;
}

BoardAnswer BlankChip::AnswerAsFirmware(const SetupPacket& setup,
                                        std::span<const std::uint8_t> dataOut) {
    const auto reply = running_->Setup(setup, dataOut);
    if (reply) {
        ports_.latches = reply->state.latches;
        ports_.modeWord = reply->state.modeWord;
        ports_.directions = reply->state.directions;
    }
    if (reply && !reply->answered) {
        return NoAnswer();
    }
    if (!reply || !reply->protocolError.empty() || reply->stalled) {
        return BoardAnswer::Stall();
    }
    return Replied(reply->data);
}

// Made at the loader's first write while the CPU is held, with whatever was loaded before: the
// bytes then go into it as they come, and letting the CPU run costs only the run.
SimulatedChip& BlankChip::HeldChip() {
    if (!held_) {
        held_ = std::make_unique<SimulatedChip>(idleWaitLibrary_);
        for (const FirmwareImage::Segment& segment : LoadedImage().segments) {
            held_->Load(segment.address, segment.bytes);
        }
    }
    return *held_;
}

FirmwareImage BlankChip::LoadedImage() const {
    FirmwareImage image;
    for (unsigned address = 0; address < kChipDataRamEnd; ++address) {
        if (!loaded_[address]) {
            continue;
        }
        if (image.segments.empty() ||
            image.segments.back().address + image.segments.back().bytes.size() != address) {
            image.segments.push_back({static_cast<std::uint16_t>(address), {}});
        }
        image.segments.back().bytes.push_back(ram_[address]);
    }
    return image;
}

std::optional<BoardDescriptors> BlankChip::Reenumerate() {
    if (!running_ || !handedOver_) {
        return std::nullopt;
    }
    handedOver_ = false;
    running_->FinishStartUp();
    if (!running_->Ready() || !running_->TookEndpointZero()) {
        // What stands on the bus stays: the core, or a firmware that took it over before.
        return std::nullopt;
    }
    firmwareHasEndpointZero_ = true;
    BoardDescriptors descriptors;
    const auto device = Descriptor(*running_, kDeviceDescriptor, 0, 18);
    const auto header = Descriptor(*running_, kConfigurationDescriptor, 0, 9);
    if (!device || device->size() != 18 || !header || header->size() != 9) {
        return std::nullopt;
    }
    const auto configuration =
        Descriptor(*running_, kConfigurationDescriptor, 0,
                   static_cast<std::uint16_t>((*header)[2] | (*header)[3] << 8));
    if (!configuration) {
        return std::nullopt;
    }
    descriptors.device = *device;
    descriptors.configuration = *configuration;
    descriptors.manufacturer = StringText(*running_, (*device)[kManufacturerIndex]);
    descriptors.product = StringText(*running_, (*device)[kProductIndex]);
    return descriptors;
}
