// Every attached board as the driver sees it: for a person choosing among several, and for
// scripts that check what is plugged in.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/board_selector.h"
#include "usb_id/usb_id_list.h"

struct ListedBoard {
    unsigned index = 0;  // what "Ezusb-N" and an index selector count
    UsbPortPath path;    // what a path selector names
    UsbId id;
    // The product string the board names itself with: empty when it has none (a blank chip),
    // nothing when it could not be read (the board may not be opened, or did not answer).
    std::optional<std::string> product;
    // Its serial number string, the same way; empty for ours, which have none.
    std::optional<std::string> serialNumber;
};

// The boards with the driver's USB IDs, in the order Ezusb-N counts them. Each is opened only to
// read its product and serial number strings, which takes standard GET_DESCRIPTOR requests (two
// for each string it has) and none of the board's own. Writes the driver's reason line for a board
// that may not be opened or whose string cannot be read. Returns nothing, with a reason line, when
// it could not look at all.
std::optional<std::vector<ListedBoard>> ListEzusbBoards();
