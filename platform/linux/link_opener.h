#pragma once
// Opens a web address with the desktop's opener, and failing that with the browser the desktop
// registers for HTML. Programs are started with an argument vector, never through a shell.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace pellowin::linux_desktop {

using Argv = std::vector<std::string>;

// Starts the program (looked up on PATH) and waits a little: true when it exits with 0, or is
// still running when the wait ends, as a browser started in the foreground would be.
bool RunProgram(const Argv& argv, std::chrono::milliseconds wait);

// The text/html default application's desktop entry file, from the mimeapps.list files of the
// XDG configuration and data folders, in their order of precedence.
std::optional<std::string> DefaultHtmlDesktopEntry();

// The argument vector that a desktop entry's Exec line gives for one address; nullopt when the
// entry has no Exec line.
std::optional<Argv> BrowserCommand(const std::string& desktopEntry, const std::string& address);

// Splits an Exec value by its quoting rules and puts the address in for %u, %U, %f or %F, or
// after the last argument when there is none of them.
Argv ExpandExec(const std::string& exec, const std::string& address);

// The calling thread, and the programs it starts, take the scheduler's default slice.
bool OpenLink(const std::string& address);

}  // namespace pellowin::linux_desktop
