/* Runs with the idle-wait library preloaded (emulator/chip/ucsim_idle_wait.c): the console's own
 * sleep ends once input is there; every other call sleeps or fails as the C library's does (a
 * NULL request crashed the library before, and a long one overflowed its sum of milliseconds).
 * Prints what went wrong and exits 1, or exits 0. */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static double seconds_since(const struct timespec* start) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - start->tv_sec) + (double)(now.tv_nsec - start->tv_nsec) / 1e9;
}

static int failures;

static void on_alarm(int signal_number) { (void)signal_number; }

static void expect(int holds, const char* what) {
    if (!holds) {
        fprintf(stderr, "idle_wait_probe: %s\n", what);
        ++failures;
    }
}

int main(void) {
    struct timespec start;
    int result;

    /* Standard input is a pipe with data in it: the console's sleep ends (at once: how fast s51
     * answers is the simulated request benchmark's business). */
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[0], STDIN_FILENO) < 0 || write(ends[1], "x", 1) != 1) {
        return 2;
    }
    const struct timespec console = {0, 100000000L};
    struct timespec console_left = {1, 1};
    expect(nanosleep(&console, &console_left) == 0 && console_left.tv_sec == 0 &&
               console_left.tv_nsec == 0,
           "the console's sleep did not end with no time left");

    /* Everything else is the library's. */
    errno = 0;
    expect(nanosleep(NULL, NULL) == -1 && errno == EFAULT, "a NULL request did not fail EFAULT");
    const struct timespec invalid = {0, 2000000000L};
    errno = 0;
    expect(nanosleep(&invalid, NULL) == -1 && errno == EINVAL,
           "an invalid request did not fail EINVAL");
    const struct timespec ten_ms = {0, 10000000L};
    clock_gettime(CLOCK_MONOTONIC, &start);
    expect(nanosleep(&ten_ms, NULL) == 0 && seconds_since(&start) >= 0.01,
           "another sleep did not sleep its time");
    /* Long enough that its milliseconds overflow an int: a signal ends it, with the time left. */
    struct sigaction wake = {0};
    wake.sa_handler = on_alarm;
    sigaction(SIGALRM, &wake, NULL);
    const struct timespec long_sleep = {3000000L, 0};
    struct timespec left = {0, 0};
    const struct itimerval soon = {{0, 0}, {0, 50000}};
    setitimer(ITIMER_REAL, &soon, NULL);
    errno = 0;
    result = nanosleep(&long_sleep, &left);
    expect(result == -1 && errno == EINTR && left.tv_sec > 2999000L,
           "a long sleep did not end by the signal with its time left");
    return failures == 0 ? 0 : 1;
}
