// fx2ctl --help and --version, each printed as lines ending without their last newline.
#pragma once

extern const char* const kFx2ctlHelp;
extern const char* const kFx2ctlVersion;
