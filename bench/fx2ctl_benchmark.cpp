// What fx2ctl costs against bare libusb, on a board emulated in this process (both programs run
// as children under umockdev's preload, so both pay the same for the emulated device):
//  1. "fx2ctl read A" as a whole process against bare_libusb_board read (libusb_init, open, the
//     mode word and one read): wall time from start to exit, medians and the median of the pairs'
//     ratios.
//  2. The cost of one read inside "fx2ctl watch A --interval 1" against the same loop on bare
//     libusb: the CPU time each child used while the board answered some thousands of reads,
//     less what the program uses to start, per read; medians over rounds.
//  3. How fast "fx2ctl mon A0 --interval 0" reads against the same loop on bare libusb without
//     a pause: reads per second of wall time while the board answered READS reads, counted
//     once each child had made its first hundred; medians over rounds.
// Each measure runs the two in pairs, the order swapped from one pair to the next, so that
// neither always runs first (on a cache still warm from the other, or a CPU that has just
// changed its clock).
// Usage: fx2ctl_benchmark [RUNS [ROUNDS [READS]]]  (defaults 200, 5, 2000; RUNS 0 measures the
// third alone)
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "emulator/usb/emulated_board.h"
#include "emulator/usb/preloaded_environment.h"
#include "emulator/usb/usb_testbed.h"
#include "process/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Outcome {
    double wallMs = 0;
    double cpuMs = 0;  // user and system time of the child
    int status = -1;
};

double Ms(const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

pid_t Start(const std::vector<std::string>& command, int output) {
    ChildLaunch child;
    child.command = command;
    child.environment = EnvironmentWithUmockdevPreload();
    child.standardOutput = output;
    return SpawnChild(child);
}

Outcome Finish(pid_t pid, Clock::time_point started) {
    Outcome outcome;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    outcome.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    outcome.cpuMs = Ms(usage.ru_utime) + Ms(usage.ru_stime);
    outcome.status = ExitStatusOf(status);
    return outcome;
}

Outcome RunToEnd(const std::vector<std::string>& command, int output) {
    const auto started = Clock::now();
    return Finish(Start(command, output), started);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Pair i of two measures, the order swapped from one pair to the next.
template <typename First, typename Second>
void InTurn(int pair, First first, Second second) {
    if (pair % 2 == 0) {
        first();
        second();
    } else {
        second();
        first();
    }
}

std::vector<double> Ratios(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
        ratios.push_back(ours[i] / theirs[i]);
    }
    return ratios;
}

// Reads the board answered; the emulated board counts them as they come.
std::atomic<unsigned> reads{0};

// When the board answered two of them (the observer stamps them on the board's own thread, as
// the reads come, so that the main thread's waking up does not count).
struct ReadStamps {
    std::atomic<unsigned> from{0};
    std::atomic<unsigned> to{0};
    std::atomic<std::int64_t> fromNs{0};
    std::atomic<std::int64_t> toNs{0};
};
ReadStamps stamps;

void StampRead(unsigned read) {
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
    if (read == stamps.from) {
        stamps.fromNs = now;
    }
    if (read == stamps.to) {
        stamps.toNs = now;
    }
}

// Reads per second of a child that reads without a pause, over count reads after its first
// `skip`; it is then ended with SIGTERM.
double ReadsPerSecond(const std::vector<std::string>& command, int output, unsigned skip,
                      unsigned count) {
    reads = 0;
    stamps.fromNs = 0;
    stamps.toNs = 0;
    stamps.from = skip;
    stamps.to = skip + count;
    const auto started = Clock::now();
    const pid_t pid = Start(command, output);
    const auto giveUp = Clock::now() + std::chrono::seconds(count / 100 + 10);
    while (stamps.toNs == 0 && Clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGTERM);
    const Outcome outcome = Finish(pid, started);
    if (stamps.toNs == 0 || outcome.status != 0) {
        std::fprintf(stderr, "%s: %u reads, exit status %d\n", command.front().c_str(),
                     reads.load(), outcome.status);
        std::exit(1);
    }
    return count / (static_cast<double>(stamps.toNs - stamps.fromNs) / 1e9);
}

// A watching child, ended once the board has answered `count` reads; its CPU time per read
// beyond its start-up.
double CpuPerRead(const std::vector<std::string>& command, int output, unsigned count,
                  double startUpCpuMs, double& wallPerReadMs) {
    reads = 0;
    const auto started = Clock::now();
    const pid_t pid = Start(command, output);
    // A child that stops reading is ended all the same, and the round reported as failed.
    const auto giveUp = Clock::now() + std::chrono::seconds(count / 100 + 10);
    while (reads < count && Clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGTERM);
    const Outcome outcome = Finish(pid, started);
    if (reads < count || outcome.status != 0) {
        std::fprintf(stderr, "%s: %u reads, exit status %d\n", command.front().c_str(),
                     reads.load(), outcome.status);
        std::exit(1);
    }
    const unsigned done = reads;
    wallPerReadMs = outcome.wallMs / done;
    return (outcome.cpuMs - startUpCpuMs) / (done - 1);
}

void MeasureMonReads(int rounds, unsigned count, int output) {
    constexpr unsigned kSkipped = 100;
    const std::vector<std::string> mon = {FX2CTL_PROGRAM, "mon", "A0", "--interval", "0"};
    const std::vector<std::string> bare = {BARE_LIBUSB_PROGRAM, "watch", "0"};
    std::vector<double> monRates;
    std::vector<double> bareRates;
    for (int i = 0; i < rounds; ++i) {
        InTurn(
            i, [&] { monRates.push_back(ReadsPerSecond(mon, output, kSkipped, count)); },
            [&] { bareRates.push_back(ReadsPerSecond(bare, output, kSkipped, count)); });
    }
    std::printf(
        "reads without a pause, reads per second of wall time over %u reads after the first "
        "%u,\nmedian of %d rounds, in pairs whose order swaps:\n",
        count, kSkipped, rounds);
    std::printf("  fx2ctl mon --interval 0  %7.0f /s\n", Median(monRates));
    std::printf("  bare libusb              %7.0f /s\n", Median(bareRates));
    std::printf("  ratio, median of pairs   %7.3f  (target >= 0.98)\n",
                Median(Ratios(monRates, bareRates)));
}

// The emulation's preload named by its whole path, for both children: named alone, the loader
// looks for it first along a program's own search path, which fx2ctl has (to find the library)
// and bare_libusb_board has not, some twenty failed opens that a run on a real board, with no
// preload, never makes.
void PreloadTheEmulationByItsPath() {
    void* preload = dlopen(kUmockdevPreloadLibrary, RTLD_LAZY | RTLD_NOLOAD);
    link_map* loaded = nullptr;
    if (preload != nullptr && dlinfo(preload, RTLD_DI_LINKMAP, &loaded) == 0 &&
        loaded->l_name[0] == '/') {
        setenv("LD_PRELOAD", loaded->l_name, 1);
    }
    if (preload != nullptr) {
        dlclose(preload);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const unsigned watchReads = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 2000;
    // Both children inherit it: each emulated ioctl ends in a short sleep.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    PreloadTheEmulationByItsPath();
    UsbTestbed testbed;
    EmulatedBoardOptions options;
    options.portAPins = 0x5A;
    EmulatedBoard board(testbed, options);
    board.SetObserver([](const BoardEvent& event) {
        if (event.kind == BoardEventKind::Request && event.setup.request == 3) {
            StampRead(++reads);
        }
    });
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const std::vector<std::string> fx2ctlRead = {FX2CTL_PROGRAM, "read", "A"};
    const std::vector<std::string> bareRead = {BARE_LIBUSB_PROGRAM, "read"};
    for (const auto* command : {&fx2ctlRead, &bareRead}) {
        if (RunToEnd(*command, devNull).status != 0) {
            std::fprintf(stderr, "%s read failed\n", command->front().c_str());
            return 1;
        }
    }

    if (runs == 0) {
        MeasureMonReads(rounds, watchReads, devNull);
        close(devNull);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return 0;
    }
    std::vector<double> fx2ctlWall;
    std::vector<double> bareWall;
    for (int i = 0; i < runs; ++i) {
        InTurn(
            i, [&] { fx2ctlWall.push_back(RunToEnd(fx2ctlRead, devNull).wallMs); },
            [&] { bareWall.push_back(RunToEnd(bareRead, devNull).wallMs); });
    }
    std::printf("read A as a whole process, median of %d runs each, in pairs whose order swaps:\n",
                runs);
    std::printf("  fx2ctl read A          %7.2f ms\n", Median(fx2ctlWall));
    std::printf("  bare libusb            %7.2f ms\n", Median(bareWall));
    std::printf("  ratio, median of pairs %7.3f  (target <= 1.05)\n",
                Median(Ratios(fx2ctlWall, bareWall)));

    // Start-up and one read, to take away from the watching runs.
    const std::vector<std::string> fx2ctlOnce = {FX2CTL_PROGRAM, "watch", "A", "--count", "1"};
    std::vector<double> fx2ctlStart;
    std::vector<double> bareStart;
    for (int i = 0; i < runs / 4 + 1; ++i) {
        InTurn(
            i, [&] { fx2ctlStart.push_back(RunToEnd(fx2ctlOnce, devNull).cpuMs); },
            [&] { bareStart.push_back(RunToEnd(bareRead, devNull).cpuMs); });
    }
    const std::vector<std::string> fx2ctlWatch = {FX2CTL_PROGRAM, "watch", "A", "--interval", "1"};
    const std::vector<std::string> bareWatch = {BARE_LIBUSB_PROGRAM, "watch", "1"};
    std::vector<double> fx2ctlPerRead;
    std::vector<double> barePerRead;
    std::vector<double> fx2ctlPeriod;
    std::vector<double> barePeriod;
    for (int i = 0; i < rounds; ++i) {
        double period = 0;
        InTurn(
            i,
            [&] {
                fx2ctlPerRead.push_back(
                    CpuPerRead(fx2ctlWatch, devNull, watchReads, Median(fx2ctlStart), period));
                fx2ctlPeriod.push_back(period);
            },
            [&] {
                barePerRead.push_back(
                    CpuPerRead(bareWatch, devNull, watchReads, Median(bareStart), period));
                barePeriod.push_back(period);
            });
    }
    const double fx2ctlRead1 = Median(fx2ctlPerRead);
    const double bareRead1 = Median(barePerRead);
    std::printf(
        "one read inside watch --interval 1, CPU time per read beyond start-up,\n"
        "median of %d rounds of %u reads each, in pairs whose order swaps:\n",
        rounds, watchReads);
    std::printf("  fx2ctl watch           %7.1f us   (%.3f ms of wall time per read)\n",
                fx2ctlRead1 * 1e3, Median(fx2ctlPeriod));
    std::printf("  bare libusb            %7.1f us   (%.3f ms of wall time per read)\n",
                bareRead1 * 1e3, Median(barePeriod));
    std::printf("  ratio, median of pairs %7.3f  (target <= 1.05)\n",
                Median(Ratios(fx2ctlPerRead, barePerRead)));
    MeasureMonReads(rounds, watchReads, devNull);
    close(devNull);
    // umockdev notices the last child's connection close on a thread of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return 0;
}
