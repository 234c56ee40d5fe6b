// What the program's request path costs on top of libusb, on a board emulated at the USB
// device-file level in this process. Prints Google Benchmark's table, then six lines:
//   - UsbBoard::ReadPort against a bare libusb_control_transfer of the same request on the same
//     device (medians and their ratio),
//   - the library's fx2_read_port against the same bare transfer,
//   - our layers alone on the window's path (UsbBoard, the device calls, the driver's reading of
//     the request record, the core's transfer) down to libusb's door, where a stand-in for
//     libusb_control_transfer answers at once, in ns per request,
//   - the library's whole path alone (its handle, the board's lock, the core's transfer, the
//     reply's check) down to the same stand-in,
//   - open and mode (UsbBoard::Open, SetMode, Close) against bare libusb (init, open, one
//     transfer, close, exit).
// The two sides of a comparison take turns request by request, each timed on its own, and the
// medians are those of every request timed, so that what else the machine does during the run
// falls on both sides alike; the benchmarks' repetitions are interleaved at random as well.
// Google Benchmark's own options (--benchmark_repetitions=N, --benchmark_min_time=S,
// --benchmark_filter=...) may be given.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fx2control.h>
#include <libusb.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/mode_setting.h"
#include "board/request_codes.h"
#include "board/usb_board.h"
#include "driver/ezusb_driver.h"
#include "platform/device_names.h"
#include "tests/support/emulated_board.h"

namespace {

constexpr std::uint8_t kVendorToHost = 0xC0;  // direction to the host, vendor, device

// A board opened on the emulated device by our path, and closed again.
class OurBoard {
public:
    explicit OurBoard(std::string_view name = "Ezusb-0") { board_.handle = board_.Open(name); }
    ~OurBoard() { board_.Close(board_.handle); }
    OurBoard(const OurBoard&) = delete;
    OurBoard& operator=(const OurBoard&) = delete;

    bool Opened() const { return board_.handle != INVALID_HANDLE_VALUE; }
    UsbBoard& operator*() { return board_; }

private:
    UsbBoard board_;
};

// The same device opened by libusb alone, in a context of its own.
class BareBoard {
public:
    BareBoard() {
        if (libusb_init(&context_) == LIBUSB_SUCCESS) {
            handle_ = libusb_open_device_with_vid_pid(context_, 0x04b4, 0x8613);
        }
    }
    ~BareBoard() {
        if (handle_ != nullptr) {
            libusb_close(handle_);
        }
        if (context_ != nullptr) {
            libusb_exit(context_);
        }
    }
    BareBoard(const BareBoard&) = delete;
    BareBoard& operator=(const BareBoard&) = delete;

    bool Opened() const { return handle_ != nullptr; }
    int Transfer(std::uint8_t request, std::uint16_t value, std::uint16_t index) {
        unsigned char reply[2] = {};
        return libusb_control_transfer(handle_, kVendorToHost, request, value, index, reply,
                                       sizeof reply, 1000);
    }

private:
    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
};

// While set, libusb_control_transfer answers at once, so that what is timed is our layers down
// to libusb's door and nothing of libusb or the emulated board.
std::atomic<bool> instantTransfers{false};

// An open board's requests answered at once for as long as it lives.
struct InstantTransfers {
    InstantTransfers() { instantTransfers.store(true, std::memory_order_relaxed); }
    ~InstantTransfers() { instantTransfers.store(false, std::memory_order_relaxed); }
};

// Times each side of a comparison request by request, taking turns (and turns at going first),
// so that whatever else the machine does meanwhile falls on both alike. Keeps every time, in ns.
class Comparison {
public:
    template <typename Ours, typename Bare>
    void Measure(benchmark::State& state, Ours ours, Bare bare) {
        bool oursFirst = true;
        for (auto _ : state) {
            if (oursFirst) {
                ours_.push_back(Time(ours));
                bare_.push_back(Time(bare));
            } else {
                bare_.push_back(Time(bare));
                ours_.push_back(Time(ours));
            }
            oursFirst = !oursFirst;
        }
    }

    // "430.100 us / 428.000 us = 1.005 (target <= 1.02)": the medians of all requests timed.
    void Print(const char* what, double target) {
        if (ours_.empty() || bare_.empty()) {
            std::printf("%s: not measured\n", what);
            return;
        }
        const double our = Median(ours_);
        const double theirs = Median(bare_);
        const bool inMilliseconds = theirs >= 1e6;
        const double scale = inMilliseconds ? 1e6 : 1e3;
        const char* unit = inMilliseconds ? "ms" : "us";
        std::printf("%s: %.3f %s / %.3f %s = %.3f over %zu each (target <= %.2f)\n", what,
                    our / scale, unit, theirs / scale, unit, our / theirs, ours_.size(), target);
    }

private:
    using Clock = std::chrono::steady_clock;

    template <typename Step>
    static double Time(Step& step) {
        const Clock::time_point start = Clock::now();
        step();
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    }

    static double Median(std::vector<double>& times) {
        const auto middle = times.begin() + static_cast<long>(times.size() / 2);
        std::nth_element(times.begin(), middle, times.end());
        return *middle;
    }

    std::vector<double> ours_;
    std::vector<double> bare_;
};

Comparison readPort;
Comparison libraryReadPort;
Comparison openAndMode;

// A board opened through the library, and closed again.
class LibraryBoard {
public:
    LibraryBoard() { fx2_open(nullptr, &board_); }
    ~LibraryBoard() { fx2_close(board_); }
    LibraryBoard(const LibraryBoard&) = delete;
    LibraryBoard& operator=(const LibraryBoard&) = delete;

    bool Opened() const { return board_ != nullptr; }
    fx2_board* operator*() { return board_; }

private:
    fx2_board* board_ = nullptr;
};

void ReadPortOursAndBare(benchmark::State& state) {
    OurBoard ours;
    BareBoard bare;
    if (!ours.Opened() || !bare.Opened()) {
        state.SkipWithError("the emulated board did not open");
        return;
    }
    readPort.Measure(
        state, [&] { benchmark::DoNotOptimize((*ours).ReadPort(PORT_A)); },
        [&] { benchmark::DoNotOptimize(bare.Transfer(READ_PORT_REQUEST, 0, PORT_A)); });
}

void LibraryReadPortAndBare(benchmark::State& state) {
    LibraryBoard ours;
    BareBoard bare;
    if (!ours.Opened() || !bare.Opened()) {
        state.SkipWithError("the emulated board did not open");
        return;
    }
    unsigned value = 0;
    libraryReadPort.Measure(
        state, [&] { benchmark::DoNotOptimize(fx2_read_port(*ours, FX2_PORT_A, &value)); },
        [&] { benchmark::DoNotOptimize(bare.Transfer(READ_PORT_REQUEST, 0, PORT_A)); });
}

void OpenAndModeOursAndBare(benchmark::State& state) {
    openAndMode.Measure(
        state,
        [] {
            OurBoard board;
            benchmark::DoNotOptimize((*board).SetMode(kOperatingMode));
        },
        [] {
            BareBoard board;
            benchmark::DoNotOptimize(board.Transfer(MODE_REQUEST, ModeWord(kOperatingMode), 0));
        });
}

void ReadPortThroughOurLayersAlone(benchmark::State& state) {
    OurBoard board;
    if (!board.Opened()) {
        state.SkipWithError("the emulated board did not open");
        return;
    }
    const InstantTransfers instant;
    for (auto _ : state) {
        benchmark::DoNotOptimize((*board).ReadPort(PORT_A));
    }
}

void ReadPortThroughTheLibraryAlone(benchmark::State& state) {
    LibraryBoard board;
    if (!board.Opened()) {
        state.SkipWithError("the emulated board did not open");
        return;
    }
    const InstantTransfers instant;
    unsigned value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fx2_read_port(*board, FX2_PORT_A, &value));
    }
}

constexpr const char* kReadPort = "ReadPort/ours+bare";
constexpr const char* kLibraryReadPort = "fx2_read_port/library+bare";
constexpr const char* kLibraryAlone = "fx2_read_port/the library's whole path to libusb's door";
constexpr const char* kOpenAndMode = "Open+mode/ours+bare";
constexpr const char* kOurLayers = "ReadPort/our layers to libusb's door";

// Shows the table as usual and keeps the median real and CPU time of each benchmark, in ns.
class MedianKeeper : public benchmark::ConsoleReporter {
public:
    // In colour on a terminal only, so that the figures can be kept in a file as they are.
    MedianKeeper() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                const double toNanoseconds =
                    benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                    benchmark::GetTimeUnitMultiplier(run.time_unit);
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime() * toNanoseconds;
                cpuMedians_[run.run_name.function_name] = run.GetAdjustedCPUTime() * toNanoseconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintNanoseconds(const char* what, const char* name, double target) const {
        if (!medians_.contains(name)) {
            std::printf("%s: not measured\n", what);
            return;
        }
        // On a busy machine the real time also counts the time the benchmark waited for a core.
        std::printf(
            "%s: %.1f ns per request, %.1f ns of CPU (target < %.0f ns in the release "
            "build)\n",
            what, medians_.at(name), cpuMedians_.at(name), target);
    }

private:
    std::map<std::string, double> medians_;
    std::map<std::string, double> cpuMedians_;
};

}  // namespace

// Stands in front of libusb's own in this program: answers at once while instantTransfers is
// set (a reply of the request's index and number, as a board's two bytes), else passes the call
// on to libusb.
extern "C" int libusb_control_transfer(libusb_device_handle* handle, uint8_t requestType,
                                       uint8_t request, uint16_t value, uint16_t index,
                                       unsigned char* data, uint16_t length, unsigned int timeout) {
    if (instantTransfers.load(std::memory_order_relaxed) && length >= 2) {
        data[0] = static_cast<unsigned char>(index);
        data[1] = request;
        return 2;
    }
    using Transfer = decltype(&libusb_control_transfer);
    static const auto real =
        reinterpret_cast<Transfer>(dlsym(RTLD_NEXT, "libusb_control_transfer"));
    return real(handle, requestType, request, value, index, data, length, timeout);
}

int main(int argc, char** argv) {
    // Before libusb starts and before any other thread: the testbed sets the environment that
    // umockdev's preload reads.
    EmulatedBoardForTest emulated;
    // As the window's program starts.
    ServeNumberedDeviceNames("Ezusb-", EzusbDriver());

    std::vector<char*> arguments = {argv[0]};
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char repetitions[] = "--benchmark_repetitions=15";
    char minimumTime[] = "--benchmark_min_time=0.1";
    char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    arguments.insert(arguments.end(), {interleave, repetitions, minimumTime, aggregatesOnly});
    arguments.insert(arguments.end(), argv + 1, argv + argc);  // the caller's options win
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 2;
    }

    benchmark::RegisterBenchmark(kReadPort, ReadPortOursAndBare)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(kLibraryReadPort, LibraryReadPortAndBare)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(kOurLayers, ReadPortThroughOurLayersAlone);
    benchmark::RegisterBenchmark(kLibraryAlone, ReadPortThroughTheLibraryAlone);
    benchmark::RegisterBenchmark(kOpenAndMode, OpenAndModeOursAndBare)
        ->Unit(benchmark::kMillisecond);

    MedianKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nMedians:\n");
    readPort.Print("ReadPort / bare libusb_control_transfer", 1.02);
    libraryReadPort.Print("fx2_read_port / bare libusb_control_transfer", 1.02);
    reporter.PrintNanoseconds("our layers alone (the window's path)", kOurLayers, 10);
    reporter.PrintNanoseconds("the library's whole path alone", kLibraryAlone, 50);
    openAndMode.Print("open + mode / bare init + open + transfer", 1.05);
    return 0;
}
