#include "virtual_board/command_user.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

extern char** environ;

namespace {

template <typename Id>
std::optional<Id> ParseId(const char* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    const std::string_view digits(text);
    Id id{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return id;
}

std::vector<gid_t> GroupsOf(const char* name, gid_t gid) {
    int count = 0;
    getgrouplist(name, gid, nullptr, &count);
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (getgrouplist(name, gid, groups.data(), &count) < 0) {
        return {gid};
    }
    groups.resize(static_cast<std::size_t>(count));
    return groups;
}

std::vector<std::string> EnvironmentOf(const passwd* user) {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text(*variable);
        const bool replaced =
            user != nullptr && (text.starts_with("HOME=") || text.starts_with("USER=") ||
                                text.starts_with("LOGNAME="));
        if (!replaced) {
            environment.emplace_back(text);
        }
    }
    if (user != nullptr) {
        environment.push_back(std::string("HOME=") + user->pw_dir);
        environment.push_back(std::string("USER=") + user->pw_name);
        environment.push_back(std::string("LOGNAME=") + user->pw_name);
    }
    return environment;
}

CommandUser As(uid_t uid, gid_t gid, const passwd* user) {
    CommandUser chosen;
    chosen.environment = EnvironmentOf(uid == 0 ? nullptr : user);
    if (uid != 0) {
        chosen.identity = ChildLaunch::Identity{
            uid, gid, user != nullptr ? GroupsOf(user->pw_name, gid) : std::vector<gid_t>{gid}};
    }
    return chosen;
}

}  // namespace

CommandUser WhoRunsTheCommand(const std::string& name) {
    if (!name.empty()) {
        const passwd* user = getpwnam(name.c_str());
        if (user == nullptr) {
            if (const auto uid = ParseId<uid_t>(name.c_str())) {
                user = getpwuid(*uid);
            }
        }
        if (user == nullptr) {
            return {std::nullopt, {}, "--user: there is no user " + name};
        }
        return As(user->pw_uid, user->pw_gid, user);
    }
    const char* sudoUid = std::getenv("SUDO_UID");
    if (sudoUid == nullptr) {
        return As(0, 0, nullptr);  // root started the launcher itself
    }
    const auto uid = ParseId<uid_t>(sudoUid);
    if (!uid) {
        return {std::nullopt, {}, std::string("SUDO_UID is no user id: ") + sudoUid};
    }
    const passwd* user = getpwuid(*uid);
    const auto gid = ParseId<gid_t>(std::getenv("SUDO_GID"));
    return As(*uid, gid ? *gid : (user != nullptr ? user->pw_gid : static_cast<gid_t>(*uid)), user);
}
