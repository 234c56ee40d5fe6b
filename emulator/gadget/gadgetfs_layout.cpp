#include "emulator/gadget/gadgetfs_layout.h"

std::vector<std::uint8_t> GadgetfsConfiguration(const BoardDescriptors& descriptors) {
    std::vector<std::uint8_t> bytes(4, 0);
    for (int speed = 0; speed < 2; ++speed) {
        bytes.insert(bytes.end(), descriptors.configuration.begin(),
                     descriptors.configuration.end());
    }
    bytes.insert(bytes.end(), descriptors.device.begin(), descriptors.device.end());
    return bytes;
}
