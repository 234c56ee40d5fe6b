// Names of lines for a setup: a small file a person writes, "relay1 = B0", read once and looked
// up by name.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "call_reasons.h"
#include "fx2control.h"
#include "lines.h"

struct fx2_line_names {
    // The file the names came from, for the reasons; empty when there was none.
    std::string source;
    // Each name with its line, and the line of the file that defined it.
    struct Defined {
        unsigned line = 0;
        unsigned at = 0;
    };
    std::map<std::string, Defined, std::less<>> names;
};

namespace {

using fx2lib::CallReasons;

// More than any list of forty lines' names needs: a file larger than this is not one.
constexpr std::size_t kLargestFile = 1 << 20;

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Why name cannot name a line, or nothing when it can.
std::optional<std::string> WhatIsWrongWithName(std::string_view name) {
    if (name.empty()) {
        return "no NAME before '='";
    }
    if (fx2lib::ParseLineName(name)) {
        return Quoted(name) + " is a line itself: give the line another name";
    }
    if (!std::all_of(name.begin(), name.end(), IsNameCharacter) ||
        (name.front() >= '0' && name.front() <= '9')) {
        return "bad NAME " + Quoted(name) +
               ": letters, digits, '_' and '-', not starting with a digit";
    }
    return std::nullopt;
}

// One line of the file into names; the reason (without the file and line number) when it is bad.
std::optional<std::string> TakeLine(std::string_view text, unsigned at, fx2_line_names& names) {
    text = Trimmed(text.substr(0, text.find('#')));
    if (text.empty()) {
        return std::nullopt;
    }
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) {
        return "expected NAME = LINE, such as relay1 = B0";
    }
    const std::string_view name = Trimmed(text.substr(0, equals));
    const std::string_view lineText = Trimmed(text.substr(equals + 1));
    if (auto wrong = WhatIsWrongWithName(name)) {
        return wrong;
    }
    const auto line = fx2lib::ParseLineName(lineText);
    if (!line) {
        return "bad LINE " + Quoted(lineText) + " for " + std::string(name) + ": expected " +
               fx2lib::kLineForm;
    }
    if (const auto defined = names.names.find(name); defined != names.names.end()) {
        return Quoted(name) + " is named already, on line " + std::to_string(defined->second.at);
    }
    names.names.emplace(std::string(name), fx2_line_names::Defined{*line, at});
    return std::nullopt;
}

// The default file: $XDG_CONFIG_HOME/fx2-control/lines.conf, else under ~/.config; nothing
// where neither says where configuration lives.
std::optional<std::string> DefaultPath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative value is to be ignored, as if it were not set.
    if (configHome != nullptr && configHome[0] == '/') {
        return std::string(configHome) + "/fx2-control/lines.conf";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.config/fx2-control/lines.conf";
    }
    return std::nullopt;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The file's text, or the reason it could not be read.
std::optional<std::string> ReadWhole(std::FILE* file, std::string& text) {
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
        if (text.size() > kLargestFile) {
            return std::string("larger than 1 MiB: no file of line names");
        }
    }
    if (std::ferror(file)) {
        return std::string(std::strerror(errno));
    }
    return std::nullopt;
}

int Load(CallReasons& reasons, const std::string& path, bool mayBeMissing, fx2_line_names& names) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "re"));
    if (!file) {
        if (mayBeMissing && errno == ENOENT) {
            return FX2_OK;
        }
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                            "cannot read the line names " + path + ": " + std::strerror(errno));
    }
    std::string text;
    if (const auto failed = ReadWhole(file.get(), text)) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                            "cannot read the line names " + path + ": " + *failed);
    }
    names.source = path;
    unsigned at = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        ++at;
        if (const auto wrong =
                TakeLine(std::string_view(text).substr(start, end - start), at, names)) {
            return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                                path + ":" + std::to_string(at) + ": " + *wrong);
        }
        start = end + 1;
    }
    return FX2_OK;
}

}  // namespace

extern "C" int fx2_line_names_load(const char* path, fx2_line_names** names) {
    CallReasons reasons;
    if (names == nullptr) {
        return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT,
                            "fx2_line_names_load got NULL for the names");
    }
    *names = nullptr;
    auto loaded = std::unique_ptr<fx2_line_names>(new (std::nothrow) fx2_line_names);
    if (!loaded) {
        return reasons.Fail(FX2_ERROR_NO_RESOURCES, "out of memory for the line names");
    }
    const std::optional<std::string> file = path != nullptr ? std::string(path) : DefaultPath();
    if (file) {
        try {
            if (const int failed = Load(reasons, *file, path == nullptr, *loaded); failed != 0) {
                return failed;
            }
        } catch (const std::bad_alloc&) {
            return reasons.Fail(FX2_ERROR_NO_RESOURCES, "out of memory for the line names");
        }
    }
    *names = loaded.release();
    return FX2_OK;
}

extern "C" void fx2_line_names_free(fx2_line_names* names) { delete names; }

extern "C" int fx2_line_find(const fx2_line_names* names, const char* name, unsigned int* line) {
    CallReasons reasons;
    if (name != nullptr && line != nullptr) {
        if (const auto parsed = fx2lib::ParseLineName(name)) {
            *line = *parsed;
            return FX2_OK;
        }
        if (names != nullptr) {
            if (const auto found = names->names.find(std::string_view(name));
                found != names->names.end()) {
                *line = found->second.line;
                return FX2_OK;
            }
        }
    }
    std::string expected = std::string("expected ") + fx2lib::kLineForm;
    if (names != nullptr && !names->source.empty()) {
        expected += " or a name of " + names->source;
    }
    return reasons.Fail(FX2_ERROR_INVALID_ARGUMENT, expected);
}
