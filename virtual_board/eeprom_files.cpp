#include "virtual_board/eeprom_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string Why() { return strerrordesc_np(errno); }

bool ReadWhole(int fd, std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count =
            pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (count <= 0 && !(count < 0 && errno == EINTR)) {
            return false;
        }
        done += count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    return true;
}

bool WriteWhole(int fd, std::size_t offset, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t count = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        offset += static_cast<std::size_t>(count);
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
    return true;
}

}  // namespace

EepromFiles::~EepromFiles() {
    for (const int fd : files_) {
        close(fd);
    }
}

std::string EepromFiles::Open(const EepromOptions& options,
                              std::function<void(unsigned board)> powerLost) {
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        const EepromFile& file = options.files[i];
        const std::string named = "--eeprom " + file.path + ": ";
        const int fd = open(file.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd < 0) {
            return named + "cannot open it: " + Why();
        }
        files_.push_back(fd);
        struct stat status {};
        if (fstat(fd, &status) != 0) {
            return named + Why();
        }
        if (!S_ISREG(status.st_mode)) {
            return named + "not a regular file";
        }
        const auto length = static_cast<std::size_t>(status.st_size);
        const std::size_t size = file.size ? *file.size : length == 0 ? kDefaultEepromSize : length;
        const auto kind = EepromKindOfSize(size);
        if (!kind) {
            return named + "it holds " + std::to_string(length) +
                   " bytes, the size of no part (128, 256, 4K, 8K, 16K, 32K or 64K): give SIZE";
        }
        std::vector<std::uint8_t> contents(size, 0xFF);
        if (length == 0) {
            if (!WriteWhole(fd, 0, contents)) {
                return named + "cannot write it: " + Why();
            }
        } else if (length != size) {
            return named + "it holds " + std::to_string(length) + " bytes, not the part's " +
                   std::to_string(size);
        } else if (!ReadWhole(fd, contents)) {
            return named + "cannot read it: " + Why();
        }
        EepromPart::Options part{*kind, std::move(contents), options.writeProtected,
                                 options.powerLossAfter,
                                 [fd](std::size_t offset, std::span<const std::uint8_t> bytes) {
                                     // A file that stops taking writes loses them; the part
                                     // goes on as a part would.
                                     static_cast<void>(WriteWhole(fd, offset, bytes));
                                 }};
        part.powerLost = [powerLost, number = static_cast<unsigned>(i + 1)] {
            if (powerLost) {
                powerLost(number);
            }
        };
        parts_.push_back(std::make_unique<EepromPart>(std::move(part)));
    }
    return {};
}

EepromPart* EepromFiles::Part(unsigned number) const {
    return number >= 1 && number <= parts_.size() ? parts_[number - 1].get() : nullptr;
}
