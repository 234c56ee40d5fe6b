#include "driver/board_selector.h"

#include <algorithm>

std::optional<BoardSelector> ParseBoardSelector(std::string_view text) {
    core_selector parsed{};
    if (!core_parse_selector(text.data(), text.size(), &parsed)) {
        return std::nullopt;
    }
    if (parsed.kind == CORE_BY_INDEX) {
        return BoardSelector{parsed.index};
    }
    if (parsed.kind == CORE_BY_SERIAL) {
        return BoardSelector{BoardSerial{parsed.serial}};
    }
    UsbPortPath path;
    path.bus = parsed.path.bus;
    path.ports.assign(parsed.path.ports, parsed.path.ports + parsed.path.depth);
    return BoardSelector{std::move(path)};
}

std::string FormatUsbPortPath(const UsbPortPath& path) {
    const core_place place = CoreSelectorOf(BoardSelector{path}).path;
    char text[CORE_PLACE_TEXT_SIZE];
    return core_format_place(&place, text);
}

core_selector CoreSelectorOf(const BoardSelector& selector) {
    core_selector converted{};
    if (const auto* index = std::get_if<unsigned>(&selector.choice)) {
        converted.kind = CORE_BY_INDEX;
        converted.index = *index;
        return converted;
    }
    if (const auto* serial = std::get_if<BoardSerial>(&selector.choice)) {
        converted.kind = CORE_BY_SERIAL;
        serial->text.copy(converted.serial,
                          std::min(serial->text.size(), sizeof converted.serial - 1));
        return converted;
    }
    const auto& path = std::get<UsbPortPath>(selector.choice);
    converted.kind = CORE_BY_PATH;
    converted.path.bus = path.bus;
    for (const std::uint8_t port : path.ports) {
        if (converted.path.depth < CORE_MAX_PORT_DEPTH) {
            converted.path.ports[converted.path.depth++] = port;
        }
    }
    return converted;
}
