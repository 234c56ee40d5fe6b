// The few types and constants of the device calls that the board code is written against.
#pragma once

#include <cstdint>

using HANDLE = void*;
using BOOL = std::int32_t;
using DWORD = std::uint32_t;
using LPDWORD = DWORD*;
using LPVOID = void*;
using LPCSTR = const char*;

// Only ever passed as null: the device calls take no security descriptor and no asynchronous I/O.
struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

// A macro, as a constant of pointer type cannot be constexpr and the global board is built from it
// during static initialisation, before any other translation unit's dynamic initialisers may have
// run.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x00000001u;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002u;
constexpr DWORD OPEN_EXISTING = 3;

// The standard layout of an I/O control code.
constexpr DWORD CTL_CODE(DWORD deviceType, DWORD function, DWORD method, DWORD access) {
    return (deviceType << 16) | (access << 14) | (function << 2) | method;
}
constexpr DWORD METHOD_IN_DIRECT = 1;
constexpr DWORD FILE_ANY_ACCESS = 0;
