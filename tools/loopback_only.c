/* Keeps a demo's listening sockets on this machine: a socket bound to "every address" is bound
 * to the loopback address instead. tools/demo.sh --vnc loads it with LD_PRELOAD, because Qt's
 * VNC platform (Qt 6.4) listens on every address and has no option to choose one. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

typedef int (*BindFunction)(int, const struct sockaddr*, socklen_t);

int bind(int fd, const struct sockaddr* address, socklen_t length) {
    static BindFunction real_bind;
    if (real_bind == NULL) {
        /* POSIX's way to take a function from dlsym (ISO C has no such conversion). */
        *(void**)&real_bind = dlsym(RTLD_NEXT, "bind");
    }
    if (address != NULL && address->sa_family == AF_INET &&
        length >= (socklen_t)sizeof(struct sockaddr_in)) {
        struct sockaddr_in local;
        memcpy(&local, address, sizeof local);
        if (local.sin_addr.s_addr == htonl(INADDR_ANY)) {
            local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return real_bind(fd, (const struct sockaddr*)&local, sizeof local);
        }
    }
    if (address != NULL && address->sa_family == AF_INET6 &&
        length >= (socklen_t)sizeof(struct sockaddr_in6)) {
        struct sockaddr_in6 local;
        memcpy(&local, address, sizeof local);
        if (IN6_IS_ADDR_UNSPECIFIED(&local.sin6_addr)) {
            /* Qt listens on a dual-stack socket: 127.0.0.1 in its IPv6 form keeps it reachable
             * as 127.0.0.1, and from nowhere else. */
            static const unsigned char kMappedLoopback[16] = {0, 0, 0,    0,    0,   0, 0, 0,
                                                              0, 0, 0xff, 0xff, 127, 0, 0, 1};
            memcpy(&local.sin6_addr, kMappedLoopback, sizeof kMappedLoopback);
            return real_bind(fd, (const struct sockaddr*)&local, sizeof local);
        }
    }
    return real_bind(fd, address, length);
}
