// Whether the host still waits for the board's answer on endpoint 0. gadgetfs never tells a
// board that the host gave up on a request (its timeout ended it), and a board that then stays
// in the request takes the host's next request for it; dummy_hcd lists the transfers it holds
// for the host (its "urbs" attribute), which shows it.
#pragma once

#include <string>

// dummy_hcd's list; usbip-host hands a remote host's transfers to the same controller.
inline constexpr const char* kDummyHcdTransfers = "/sys/devices/platform/dummy_hcd.0/urbs";

// False once no control transfer to endpoint 0 is listed, and when the list cannot be read.
bool HostWaitsOnEndpoint0(const std::string& transfersFile);
