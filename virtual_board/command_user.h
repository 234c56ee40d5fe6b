// Who COMMAND runs as under --gadget, where the launcher itself is root: the user --user names,
// else the user sudo came from (SUDO_UID and SUDO_GID), else root, which started the launcher.
// `sudo fx2-virtual-board --gadget -- fx2-control` must not run the window as root.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "process/child_process.h"

struct CommandUser {
    // None: root, as the launcher.
    std::optional<ChildLaunch::Identity> identity;
    // COMMAND's environment: the launcher's, with HOME, USER and LOGNAME the user's.
    std::vector<std::string> environment;
    // Why there is no such user, when there is none; the rest is then empty.
    std::string error;
};

// name: --user's value, or empty.
CommandUser WhoRunsTheCommand(const std::string& name);
