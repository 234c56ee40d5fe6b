// The descriptors of the testbed's own devices, beside the boards' (board_descriptors.h).
#pragma once

#include "emulator/model/board_behaviour.h"

// A USB 2.0 root hub as the kernel makes one (Linux Foundation's 1d6b:0002, its release the
// running kernel's version), with the strings it names itself with: the host controller's is an
// emulated one.
BoardDescriptors RootHubDescriptors();
