#include "driver/board_selector.h"

std::optional<BoardSelector> ParseBoardSelector(std::string_view text) {
    core_selector parsed{};
    if (!core_parse_selector(text.data(), text.size(), &parsed)) {
        return std::nullopt;
    }
    if (!parsed.by_path) {
        return BoardSelector{parsed.index};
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
        converted.index = *index;
        return converted;
    }
    const auto& path = std::get<UsbPortPath>(selector.choice);
    converted.by_path = true;
    converted.path.bus = path.bus;
    for (const std::uint8_t port : path.ports) {
        if (converted.path.depth < CORE_MAX_PORT_DEPTH) {
            converted.path.ports[converted.path.depth++] = port;
        }
    }
    return converted;
}
