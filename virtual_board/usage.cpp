#include "virtual_board/usage.h"

const char* const kLauncherUsage =
    R"(Usage: fx2-virtual-board [OPTIONS] [--] [COMMAND [ARGS...]]

Runs COMMAND (by default the fx2-control installed beside this launcher) with an emulated board
attached at the USB device-file level, so the program's own USB code talks to it unchanged. Each
request the board receives is printed on standard output, one line each, with the ports' states
after it. Exits with COMMAND's exit status (128 + N if a signal N ended it). SIGINT, SIGTERM,
SIGHUP and SIGQUIT are passed on to COMMAND; one that has not ended 3 s later is killed.

Options:
  --usb-id VID:PID      the board's USB IDs, in hexadecimal (default 04b4:8613)
  --port-a VALUE        the value on port A's input pins, in hexadecimal (default 00)
  --no-board            attach no board at all; the program finds none
  --deny-permission     attach the board but deny the program permission to open it
  --fault N:KIND        the N-th request (from 1) fails; KIND is one of
                          stall      the board refuses it (a USB stall)
                          no-answer  the board never answers it; the host's timeout ends it
                          short      the board sends only the first byte of its reply
                        each KIND can be given once
  --unplug-after N      unplug the board once it has answered the N-th request
  --firmware IMAGE      answer each request by running the firmware image (Intel HEX) in a
                        simulated chip (ucsim's s51) instead of the board's model
  --blank               attach a blank chip: it answers only a loader's requests (0xA0), and
                        once the loader lets its CPU run (fxload does), the loaded firmware runs
                        in a simulated chip, comes back on the bus and answers
  --boards N            attach N boards (1 to 16), at bus-port paths 1-1 to 1-N, each with
                        its own state; with more than one, each log line starts "board K: "
                        and every other option applies to each board
  -h, --help            print this help and exit
  --version             print the version and exit

While COMMAND runs, type into this terminal, one command a line:
  a HEX                 set port A's input pins, e.g. "a 5A"
  unplug                unplug the board
  plug                  plug it in again, freshly powered (the program must open it anew)
  help                  list these commands
With several boards, put the board's number first ("2 unplug", "2 a 5A"); else board 1.

Examples:
  fx2-virtual-board --port-a 5A --fault 3:no-answer
  fx2-virtual-board --blank -- sh -c \
    'fxload -t fx2lp -I fx2-control-firmware.ihx -D /dev/bus/usb/001/002 && fx2-control'
)";
