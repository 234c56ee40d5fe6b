#include "emulator/gadget/host_transfers.h"

#include <fstream>

bool HostWaitsOnEndpoint0(const std::string& transfersFile) {
    std::ifstream list(transfersFile);
    std::string line;
    while (std::getline(list, line)) {
        // "urb/00000000c0ffee00 hs ep0 len 0/2"; other endpoints carry a direction.
        if (line.find(" ep0 ") != std::string::npos) {
            return true;
        }
    }
    return false;
}
