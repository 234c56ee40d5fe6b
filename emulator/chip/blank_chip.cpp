#include "emulator/chip/blank_chip.h"

#include <algorithm>

#include "emulator/chip/enumeration.h"
#include "emulator/model/eeprom_master.h"
#include "protocol/boot_image.h"

namespace {

constexpr std::uint8_t kLoadRequest = 0xA0;
constexpr std::uint8_t kToDevice = 0x40;    // vendor request, data stage to the device
constexpr std::uint8_t kFromDevice = 0xC0;  // vendor request, data stage to the host
constexpr unsigned kCpucs = 0xE600;
constexpr std::uint8_t kCpuReset = 0x01;

BoardAnswer Replied(std::vector<std::uint8_t> data) {
    return {RequestOutcome::Replied, std::move(data), false, {}, false};
}

BoardAnswer NoAnswer() { return {RequestOutcome::NoAnswer, {}, false, {}, false}; }

}  // namespace

BlankChip::BlankChip(std::string idleWaitLibrary, std::uint8_t portAPins, EepromPart* eeprom)
    : idleWaitLibrary_(std::move(idleWaitLibrary)),
      eeprom_(eeprom),
      shown_(ChipCore::Descriptors()),
      ram_(kChipDataRamEnd),
      loaded_(kChipDataRamEnd) {
    ports_.portAPins = portAPins;
    if (eeprom_ != nullptr) {
        Boot();
    }
}

void BlankChip::Boot() {
    // The boot ROM finds the part as the firmware does (0x50, then 0x51), at 100 kHz.
    EepromMaster bus(eeprom_);
    eeprom_->PoweredUp();
    const auto found = bus.Find();
    const auto header = found ? bus.Read(*found, 0, BOOT_IMAGE_HEADER_LENGTH) : std::nullopt;
    if (!header) {
        return;
    }
    const auto word = [&header](std::size_t at) {
        return static_cast<std::uint16_t>((*header)[at] | (*header)[at + 1] << 8);
    };
    if ((*header)[0] == BOOT_IMAGE_IDS) {
        core_ = ChipCore(word(BOOT_IMAGE_VID), word(BOOT_IMAGE_PID), word(BOOT_IMAGE_DID));
        shown_ = core_.Shown();
        return;
    }
    if ((*header)[0] != BOOT_IMAGE_LOAD) {
        return;
    }
    // The records into RAM, up to the last, which lets the CPU run by its write of CPUCS.
    unsigned long at = BOOT_IMAGE_HEADER_LENGTH;
    bool runs = false;
    for (;;) {
        const auto fields =
            at + BOOT_RECORD_HEADER_LENGTH <= found->Span()
                ? bus.Read(*found, static_cast<unsigned>(at), BOOT_RECORD_HEADER_LENGTH)
                : std::nullopt;
        if (!fields) {
            return;  // the image runs off the part: the boot ROM never lets the CPU run
        }
        const auto length =
            static_cast<unsigned>(((*fields)[0] & BOOT_RECORD_LENGTH_HIGH) << 8 | (*fields)[1]);
        const auto address = static_cast<unsigned>((*fields)[2] << 8 | (*fields)[3]);
        at += BOOT_RECORD_HEADER_LENGTH;
        const auto data = length == 0 || at + length > found->Span()
                              ? std::optional<std::vector<std::uint8_t>>{}
                              : bus.Read(*found, static_cast<unsigned>(at), length);
        at += length;
        if (((*fields)[0] & BOOT_RECORD_LAST) != 0) {
            runs = data && address == kCpucs && ((*data)[0] & kCpuReset) == 0;
            break;
        }
        if (data && InChipRam(address, address + length)) {
            std::copy(data->begin(), data->end(), ram_.begin() + address);
            std::fill(loaded_.begin() + address, loaded_.begin() + address + length, true);
        }
    }
    if (!runs) {
        return;
    }
    running_ = std::make_unique<SimulatedChip>(LoadedImage(), idleWaitLibrary_,
                                               SimulatedChip::StartUp::Whole, eeprom_,
                                               (*header)[BOOT_IMAGE_CONFIG]);
    running_->SetPortAPins(ports_.portAPins);
    cpuHeld_ = false;
    if (running_->Ready() && running_->TookEndpointZero()) {
        firmwareHasEndpointZero_ = true;
        if (auto descriptors = FirmwareDescriptors()) {
            shown_ = std::move(*descriptors);
        }
    }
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
        // The core answers the standard requests itself and hands the others to a CPU that runs.
        const bool standard = (setup.requestType & 0x60) == 0;
        return !standard && running_ && !handedOver_ ? AnswerAsFirmware(setup, data)
                                                     : core_.Answer(setup);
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
                                                   SimulatedChip::StartUp::HandOver, eeprom_);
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
    if (eeprom_ != nullptr && eeprom_->PowerLost()) {
        // The power went while the firmware wrote its EEPROM: the request is never answered.
        return BoardAnswer::Stopped(kPowerLostReason);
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
        held_ = std::make_unique<SimulatedChip>(idleWaitLibrary_, eeprom_);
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
    return FirmwareDescriptors();
}

std::optional<BoardDescriptors> BlankChip::FirmwareDescriptors() {
    return EnumerateFirmware(*running_);
}

std::vector<std::string> BlankChip::ProtocolErrors() const {
    return running_ ? running_->ProtocolErrors() : std::vector<std::string>{};
}
