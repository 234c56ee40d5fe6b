/* The least a program can do to reach the board: libusb_init, open the board by its IDs, send
 * the mode word and read port A with two control transfers, as fx2ctl does through all of its
 * layers. What fx2ctl's benchmark measures it against.
 *   bare_libusb_board read       prints port A once
 *   bare_libusb_board watch MS   reads port A every MS milliseconds (0: one read after the
 *                                other, without a pause) until SIGTERM ends it, printing the
 *                                time and value at first and at each change; closes the
 *                                board then, as fx2ctl watch does
 * Exits 1 if the board cannot be opened or a transfer fails. */
#include <libusb.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static volatile sig_atomic_t stopping = 0;

static void stop(int signal) {
    (void)signal;
    stopping = 1;
}

static int read_port_a(libusb_device_handle* handle) {
    unsigned char reply[2];
    if (libusb_control_transfer(handle, 0xC0, 3, 0, 0, reply, 2, 1000) != 2) {
        return -1;
    }
    return reply[1] * 256 + reply[0];
}

static void print_change(int value) {
    struct timespec now;
    struct tm local;
    char text[32];
    clock_gettime(CLOCK_REALTIME, &now);
    localtime_r(&now.tv_sec, &local);
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    printf("%s.%03ld 0x%02X\n", text, now.tv_nsec / 1000000, value);
    fflush(stdout);
}

static int watch(libusb_device_handle* handle, long interval_ms) {
    struct timespec next;
    int shown = -1;
    struct sigaction on_term;
    memset(&on_term, 0, sizeof on_term);
    on_term.sa_handler = stop;
    sigaction(SIGTERM, &on_term, NULL);
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (!stopping) {
        const int value = read_port_a(handle);
        if (value < 0) {
            return 1;
        }
        if (value != shown) {
            print_change(value);
            shown = value;
        }
        /* MS 0: as fast as the board answers, with nothing between the reads. */
        if (interval_ms == 0) {
            continue;
        }
        /* Keeps to the beat as fx2ctl watch does: after a read that took longer than the
         * interval, the next comes at once and the beat starts from there. */
        next.tv_nsec += interval_ms * 1000000;
        while (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > next.tv_sec || (now.tv_sec == next.tv_sec && now.tv_nsec > next.tv_nsec)) {
            next = now;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
    }
    return 0;
}

int main(int argc, char** argv) {
    const int watching = argc == 3 && strcmp(argv[1], "watch") == 0;
    if (!watching && !(argc == 2 && strcmp(argv[1], "read") == 0)) {
        fprintf(stderr, "usage: %s read | watch MS\n", argv[0]);
        return 2;
    }
    libusb_context* context = NULL;
    if (libusb_init(&context) != 0) {
        return 1;
    }
    libusb_device_handle* handle = libusb_open_device_with_vid_pid(context, 0x04b4, 0x8613);
    unsigned char reply[2];
    int status = 1;
    if (handle != NULL &&
        libusb_control_transfer(handle, 0xC0, 0, 0x0954, 0, reply, 2, 1000) == 2) {
        if (watching) {
            status = watch(handle, atol(argv[2]));
        } else {
            const int value = read_port_a(handle);
            if (value >= 0) {
                printf("0x%02X\n", value);
                fflush(stdout);
                status = 0;
            }
        }
    }
    if (handle != NULL) {
        libusb_close(handle);
    }
    libusb_exit(context);
    return status;
}
