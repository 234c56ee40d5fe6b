#include "emulator/usb/usb_sysfs.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>

#include "text/hex_format.h"

namespace {

constexpr std::uint8_t kDeviceDescriptor = 1;
constexpr std::uint8_t kConfigurationDescriptor = 2;
constexpr std::uint8_t kInterfaceDescriptor = 4;
constexpr std::uint8_t kEndpointDescriptor = 5;
constexpr std::size_t kDeviceDescriptorLength = 18;
constexpr std::size_t kConfigurationHeaderLength = 9;
constexpr std::size_t kInterfaceLength = 9;
constexpr std::size_t kEndpointLength = 7;
// usbfs's character devices: minor (bus - 1) * 128 + address - 1.
constexpr unsigned kUsbDeviceMajor = 189;
constexpr unsigned kDevicesPerBus = 128;

using Bytes = std::span<const std::uint8_t>;

unsigned Word(Bytes bytes, std::size_t at) {
    return bytes[at] | static_cast<unsigned>(bytes[at + 1]) << 8;
}

// The kernel's printf forms: %02x, %04x, %x (lower case), %02X (upper case).
std::string Hex(unsigned value, int digits) { return FormatHex(value, digits, HexLetters::Lower); }
std::string HexUpper(unsigned value, int digits) { return FormatHex(value, digits); }
// %03d
std::string ThreeDigits(unsigned number) {
    std::string text = std::to_string(number);
    return text.size() >= 3 ? text : std::string(3 - text.size(), '0') + text;
}
// %2d and %2x: right-aligned in two columns.
std::string TwoColumns(const std::string& text) {
    return text.size() >= 2 ? text : std::string(2 - text.size(), ' ') + text;
}

struct Endpoint {
    Bytes descriptor;  // the endpoint descriptor's bytes
};

struct Interface {
    Bytes descriptor;
    std::vector<Endpoint> endpoints;
};

struct Parsed {
    Bytes device;
    Bytes configuration;                // its first 9 bytes
    std::vector<Interface> interfaces;  // each interface number once, in alternate setting 0
};

std::optional<Parsed> Parse(Bytes all) {
    if (all.size() < kDeviceDescriptorLength || all[1] != kDeviceDescriptor) {
        return std::nullopt;
    }
    Parsed parsed;
    parsed.device = all.first(kDeviceDescriptorLength);
    Bytes rest = all.subspan(kDeviceDescriptorLength);
    if (rest.size() < kConfigurationHeaderLength || rest[1] != kConfigurationDescriptor) {
        return parsed;  // not configured
    }
    parsed.configuration = rest.first(kConfigurationHeaderLength);
    const std::size_t total = std::min<std::size_t>(Word(rest, 2), rest.size());
    Interface* current = nullptr;  // the interface the endpoints that follow belong to
    for (std::size_t at = 0; at + 2 <= total && rest[at] >= 2 && at + rest[at] <= total;
         at += rest[at]) {
        const Bytes descriptor = rest.subspan(at, rest[at]);
        if (descriptor[1] == kInterfaceDescriptor && descriptor.size() >= kInterfaceLength) {
            current = nullptr;
            // The kernel starts each interface in alternate setting 0.
            if (descriptor[3] == 0) {
                parsed.interfaces.push_back({descriptor, {}});
                current = &parsed.interfaces.back();
            }
        } else if (descriptor[1] == kEndpointDescriptor && descriptor.size() >= kEndpointLength &&
                   current != nullptr) {
            current->endpoints.push_back({descriptor});
        }
    }
    return parsed;
}

std::string Attribute(const std::string& name, const std::string& value) {
    return "A: " + name + "=" + value + "\\n\n";
}

std::string ProductProperty(Bytes device) {
    return FormatHex(Word(device, 8), 0, HexLetters::Lower) + "/" +
           FormatHex(Word(device, 10), 0, HexLetters::Lower) + "/" +
           FormatHex(Word(device, 12), 0, HexLetters::Lower);
}

std::string Triple(unsigned a, unsigned b, unsigned c) {
    return std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(c);
}

std::string Modalias(Bytes device, Bytes interface) {
    return "usb:v" + HexUpper(Word(device, 8), 4) + "p" + HexUpper(Word(device, 10), 4) + "d" +
           HexUpper(Word(device, 12), 4) + "dc" + HexUpper(device[4], 2) + "dsc" +
           HexUpper(device[5], 2) + "dp" + HexUpper(device[6], 2) + "ic" +
           HexUpper(interface[5], 2) + "isc" + HexUpper(interface[6], 2) + "ip" +
           HexUpper(interface[7], 2) + "in" + HexUpper(interface[2], 2);
}

std::string EndpointName(std::uint8_t address) { return "ep_" + Hex(address, 2); }

// As the kernel's usb_decode_interval, in microseconds, then shown in ms where it divides.
std::string Interval(Bytes endpoint, unsigned speedMbps) {
    const bool highSpeed = speedMbps >= 480;
    const unsigned type = endpoint[3] & 3;
    const unsigned bInterval = endpoint[6];
    unsigned interval = 0;
    switch (type) {
        case 0:  // control: microframes a NAK waits, at high speed
            interval = highSpeed ? bInterval : 0;
            break;
        case 1:  // isochronous
            interval = bInterval == 0 ? 0 : 1U << (bInterval - 1);
            break;
        case 2:  // bulk: the same, out endpoints only
            interval = highSpeed && (endpoint[2] & 0x80) == 0 ? bInterval : 0;
            break;
        default:  // interrupt
            interval = highSpeed ? (bInterval == 0 ? 0 : 1U << (bInterval - 1)) : bInterval;
            break;
    }
    interval *= highSpeed ? 125 : 1000;
    return interval % 1000 != 0 ? std::to_string(interval) + "us"
                                : std::to_string(interval / 1000) + "ms";
}

// An ep_XX folder: attributes of its parent, under the folder's name (the kernel makes it a
// device of no subsystem, which sends no uevents).
std::string EndpointAttributes(Bytes endpoint, unsigned speedMbps) {
    static constexpr const char* kTypes[] = {"Control", "Isoc", "Bulk", "Interrupt"};
    const std::uint8_t address = endpoint[2];
    const unsigned type = endpoint[3] & 3;
    const std::string folder = EndpointName(address) + "/";
    return Attribute(folder + "bLength", Hex(endpoint[0], 2)) +
           Attribute(folder + "bEndpointAddress", Hex(address, 2)) +
           Attribute(folder + "bmAttributes", Hex(endpoint[3], 2)) +
           Attribute(folder + "bInterval", Hex(endpoint[6], 2)) +
           Attribute(folder + "wMaxPacketSize", Hex(Word(endpoint, 4), 4)) +
           Attribute(folder + "type", kTypes[type]) +
           Attribute(folder + "interval", Interval(endpoint, speedMbps)) +
           Attribute(folder + "direction",
                     type == 0 ? "both" : ((address & 0x80) != 0 ? "in" : "out")) +
           "A: " + folder + "uevent=\n";
}

// Endpoint 0 as the kernel describes it from the device descriptor.
std::vector<std::uint8_t> EndpointZero(Bytes device) {
    return {7, kEndpointDescriptor, 0, 0, device[7], 0, 0};
}

std::string InterfaceName(const SysfsUsbDevice& device, Bytes configuration, Bytes interface) {
    return std::to_string(device.busNumber) + "-" + device.portPath + ":" +
           std::to_string(configuration[5]) + "." + std::to_string(interface[2]);
}

std::string RelativeToSys(const std::string& devPath) {
    std::string up;
    for (char c : devPath) {
        if (c == '/') {
            up += "../";
        }
    }
    return up;
}

std::string DeviceUevent(const SysfsUsbDevice& device, Bytes bytes) {
    const unsigned minor = (device.busNumber - 1) * kDevicesPerBus + device.address - 1;
    const std::string busText = ThreeDigits(device.busNumber);
    const std::string addressText = ThreeDigits(device.address);
    return "MAJOR=" + std::to_string(kUsbDeviceMajor) + "\nMINOR=" + std::to_string(minor) +
           "\nDEVNAME=bus/usb/" + busText + "/" + addressText +
           "\nDEVTYPE=usb_device\nDRIVER=usb\nPRODUCT=" + ProductProperty(bytes) +
           "\nTYPE=" + Triple(bytes[4], bytes[5], bytes[6]) + "\nBUSNUM=" + busText +
           "\nDEVNUM=" + addressText + "\n";
}

std::string InterfaceUevent(const SysfsUsbDevice& device, Bytes bytes, Bytes interface) {
    return "DEVTYPE=usb_interface\n" +
           (device.interfaceDriver.empty() ? std::string()
                                           : "DRIVER=" + device.interfaceDriver + "\n") +
           "PRODUCT=" + ProductProperty(bytes) + "\nTYPE=" + Triple(bytes[4], bytes[5], bytes[6]) +
           "\nINTERFACE=" + Triple(interface[5], interface[6], interface[7]) +
           "\nMODALIAS=" + Modalias(bytes, interface) + "\n";
}

// The record's E: lines for a uevent file's text, SUBSYSTEM first as umockdev needs it.
std::string Properties(const std::string& uevent) {
    std::string lines = "E: SUBSYSTEM=usb\n";
    for (std::size_t start = 0, end; (end = uevent.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines += "E: " + uevent.substr(start, end - start) + "\n";
    }
    return lines;
}

std::string DeviceRecord(const SysfsUsbDevice& device, const Parsed& parsed) {
    const Bytes d = parsed.device;
    const Bytes c = parsed.configuration;
    const bool configured = !c.empty();
    const unsigned minor = (device.busNumber - 1) * kDevicesPerBus + device.address - 1;
    const std::string uevent = DeviceUevent(device, d);
    std::string record = "P: " + device.devPath + "\n";
    const std::size_t name = uevent.find("DEVNAME=") + 8;
    record += "N: " + uevent.substr(name, uevent.find('\n', name) - name) + "\n";
    record += Properties(uevent);
    record += Attribute("authorized", "1") + Attribute("avoid_reset_quirk", "0") +
              Attribute("bConfigurationValue", configured ? std::to_string(c[5]) : "") +
              Attribute("bDeviceClass", Hex(d[4], 2)) + Attribute("bDeviceSubClass", Hex(d[5], 2)) +
              Attribute("bDeviceProtocol", Hex(d[6], 2)) +
              Attribute("bMaxPacketSize0", std::to_string(d[7])) +
              Attribute("bMaxPower", (configured ? std::to_string(c[8] * 2U) : "0") + "mA") +
              Attribute("bNumConfigurations", std::to_string(d[17])) +
              Attribute("bNumInterfaces", TwoColumns(configured ? std::to_string(c[4]) : "0")) +
              Attribute("bcdDevice", Hex(Word(d, 12), 4)) +
              Attribute("bmAttributes", TwoColumns(configured ? Hex(c[7], 0) : "0")) +
              Attribute("busnum", std::to_string(device.busNumber)) +
              // iConfiguration's string: none, but where a firmware's settings name the board
              // (written over this afterwards, as a string of the device's).
              "A: configuration=\n" +
              Attribute("dev", std::to_string(kUsbDeviceMajor) + ":" + std::to_string(minor)) +
              Attribute("devnum", std::to_string(device.address)) +
              Attribute("devpath", device.portPath) + Attribute("idProduct", Hex(Word(d, 10), 4)) +
              Attribute("idVendor", Hex(Word(d, 8), 4)) + Attribute("ltm_capable", "no") +
              Attribute("maxchild", std::to_string(device.ports)) + Attribute("quirks", "0x0") +
              Attribute("removable", "unknown") + Attribute("rx_lanes", "1") +
              Attribute("speed", std::to_string(device.speedMbps)) + Attribute("tx_lanes", "1") +
              Attribute("version", TwoColumns(Hex(d[3], 0)) + "." + Hex(d[2], 2));
    if (device.rootHub) {
        record +=
            Attribute("authorized_default", "1") + Attribute("interface_authorized_default", "1") +
            Attribute("power/control", "auto") + Attribute("power/level", "auto") +
            Attribute("power/autosuspend", "0") + Attribute("power/autosuspend_delay_ms", "0") +
            Attribute("power/wakeup", "disabled");
    } else {
        // Autosuspend is off for a device until a driver or a rule turns it on.
        record += Attribute("power/control", "on") + Attribute("power/level", "on") +
                  Attribute("power/autosuspend", "2") +
                  Attribute("power/autosuspend_delay_ms", "2000") + Attribute("power/persist", "1");
    }
    record += Attribute("power/async", "enabled");
    record += EndpointAttributes(EndpointZero(d), device.speedMbps);
    record += "L: driver=" + RelativeToSys(device.devPath) + "bus/usb/drivers/usb\n";
    std::vector<std::uint8_t> whole(device.descriptors.begin(), device.descriptors.end());
    record += "H: descriptors=" + FormatHexBytes(whole, "") + "\n";
    return record;
}

std::string InterfaceRecord(const SysfsUsbDevice& device, const Parsed& parsed,
                            const Interface& interface) {
    const Bytes i = interface.descriptor;
    const std::string path = device.devPath + "/" + InterfaceName(device, parsed.configuration, i);
    std::string record =
        "\nP: " + path + "\n" + Properties(InterfaceUevent(device, parsed.device, i)) +
        Attribute("authorized", "1") +
        Attribute("bAlternateSetting", TwoColumns(std::to_string(i[3]))) +
        Attribute("bInterfaceClass", Hex(i[5], 2)) + Attribute("bInterfaceNumber", Hex(i[2], 2)) +
        Attribute("bInterfaceProtocol", Hex(i[7], 2)) +
        Attribute("bInterfaceSubClass", Hex(i[6], 2)) + Attribute("bNumEndpoints", Hex(i[4], 2)) +
        Attribute("modalias", Modalias(parsed.device, i)) +
        // Without a driver, or with one that can (the hub).
        Attribute("supports_autosuspend", "1");
    for (const Endpoint& endpoint : interface.endpoints) {
        record += EndpointAttributes(endpoint.descriptor, device.speedMbps);
    }
    if (!device.interfaceDriver.empty()) {
        record +=
            "L: driver=" + RelativeToSys(path) + "bus/usb/drivers/" + device.interfaceDriver + "\n";
    }
    return record;
}

}  // namespace

std::string SysfsRecord(const SysfsUsbDevice& device) {
    const auto parsed = Parse(device.descriptors);
    if (!parsed) {
        return {};
    }
    std::string record = DeviceRecord(device, *parsed);
    for (const Interface& interface : parsed->interfaces) {
        record += InterfaceRecord(device, *parsed, interface);
    }
    return record;
}

std::vector<SysfsUeventFile> SysfsUeventFiles(const SysfsUsbDevice& device) {
    const auto parsed = Parse(device.descriptors);
    if (!parsed) {
        return {};
    }
    std::vector<SysfsUeventFile> files{{device.devPath, DeviceUevent(device, parsed->device)}};
    for (const Interface& interface : parsed->interfaces) {
        files.push_back({device.devPath + "/" +
                             InterfaceName(device, parsed->configuration, interface.descriptor),
                         InterfaceUevent(device, parsed->device, interface.descriptor)});
    }
    return files;
}

bool HasInterface(const std::vector<std::uint8_t>& descriptors, unsigned number) {
    const auto parsed = Parse(descriptors);
    if (!parsed) {
        return false;
    }
    return std::any_of(
        parsed->interfaces.begin(), parsed->interfaces.end(),
        [number](const Interface& interface) { return interface.descriptor[2] == number; });
}
