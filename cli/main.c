/* fx2ctl: the board from the command line. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "cli/fx2ctl.h"

/* Started with standard input, output or error closed, the next descriptor opened (libusb's
 * eventfd, the board's device file) would take its number, and fx2ctl's lines would go into it:
 * each one is held open on /dev/null first, as daemons do. */
static void KeepStandardDescriptorsOpen(void) {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) {
            const int null = open("/dev/null", O_RDWR);
            if (null != fd && null >= 0) {
                close(null);
            }
        }
    }
}

int main(int argc, char** argv) {
    KeepStandardDescriptorsOpen();
    return fx2ctl_run(argc, argv, getenv("FX2_CONTROL_BOARD"));
}
