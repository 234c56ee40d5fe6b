// Starts a program on the X display and reports how long it took to draw its first window and
// how much memory it used at most by then:
//   first_expose PROGRAM [ARGS...]  ->  "<milliseconds> <peak RSS in KiB> <CPU milliseconds>"
// on standard output; the CPU time (user and system) is what the program spent until it was
// terminated, and is steadier than the wall time on a busy machine.
// The clock starts just before the program is started; it stops at the first Expose of a window
// that carries the program's process id (_NET_WM_PID), so the window manager's frame, which is
// drawn at about the same time, does not count. The program is then terminated.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "process/child_process.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGiveUpAfter = std::chrono::seconds(20);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto length = static_cast<std::uint16_t>(std::strlen(name));
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, length, name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool BelongsTo(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom, pid_t pid) {
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) {
        return false;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
    return value == static_cast<std::uint32_t>(pid);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "first_expose: cannot open the display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t pidAtom = Atom(connection, "_NET_WM_PID");
    // Hears of every new top-level window, so that it can listen for that window's Expose too.
    const std::uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &rootMask);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    const Clock::time_point start = Clock::now();
    ChildLaunch program;
    program.command.assign(argv + 1, argv + argc);
    program.cannotRunPrefix = "first_expose: cannot run " + program.command.front() + ": ";
    const pid_t pid = SpawnChild(program);
    double milliseconds = -1;
    while (milliseconds < 0 && Clock::now() - start < kGiveUpAfter) {
        pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&readable, 1, 100);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const auto type = static_cast<std::uint8_t>(event->response_type & 0x7F);
            if (type == XCB_CREATE_NOTIFY) {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                const std::uint32_t mask = XCB_EVENT_MASK_EXPOSURE;
                xcb_change_window_attributes(connection, created->window, XCB_CW_EVENT_MASK, &mask);
                xcb_flush(connection);
            } else if (type == XCB_EXPOSE && milliseconds < 0) {
                const auto* exposed = reinterpret_cast<xcb_expose_event_t*>(event);
                if (BelongsTo(connection, exposed->window, pidAtom, pid)) {
                    milliseconds =
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection) != 0) {
            break;
        }
    }
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    xcb_disconnect(connection);
    if (milliseconds < 0) {
        std::fprintf(stderr, "first_expose: %s showed no window\n", argv[1]);
        return 1;
    }
    const auto cpu = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    std::printf("%.1f %ld %.1f\n", milliseconds, usage.ru_maxrss,
                cpu(usage.ru_utime) + cpu(usage.ru_stime));
    return 0;
}
