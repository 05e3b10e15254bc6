/*
 * Hands the address to xdg-open and, when that fails, finds the HTML browser itself. The
 * mimeapps.list files give desktop entry ids, an id leads to an entry file, and its Exec line
 * becomes the argument vector that is spawned. A step that finds nothing yields nullopt, which
 * OpenLink turns into false. Nothing is cached: the environment and the files are read again on
 * each call. OpenLink blocks while it polls the child, for nearly two full waits at worst.
 */
#include "platform/linux/link_opener.h"

#include "platform/linux/short_slice.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace pellowin::linux_desktop {
namespace {

std::string Env(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// Empty fields are dropped, so "/a::/b" gives two folders; an empty one would make the callers
// search from the file system's root.
std::vector<std::string> SplitPaths(const std::string& list) {
  std::vector<std::string> paths;
  std::stringstream in(list);
  for (std::string path; std::getline(in, path, ':');) {
    if (!path.empty()) paths.push_back(path);
  }
  return paths;
}

std::string Home() {
  return Env("HOME", "/");
}
std::string ConfigHome() {
  return Env("XDG_CONFIG_HOME", Home() + "/.config");
}
std::string DataHome() {
  return Env("XDG_DATA_HOME", Home() + "/.local/share");
}
std::vector<std::string> ConfigDirs() {
  return SplitPaths(Env("XDG_CONFIG_DIRS", "/etc/xdg"));
}
std::vector<std::string> DataDirs() {
  return SplitPaths(Env("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
}

bool Exists(const std::string& path) {
  return access(path.c_str(), R_OK) == 0;
}

// The value of key in the named group of a desktop-style ini file.
std::optional<std::string> IniValue(const std::string& file, const std::string& group,
                                    const std::string& key) {
  // A file that cannot be opened gives no lines and so nullopt; callers need not check first.
  std::ifstream in(file);
  bool inGroup = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with('[')) {
      // The whole line must match, so the Exec of a "[Desktop Action ...]" group is not taken for
      // the one in "[Desktop Entry]".
      inGroup = line == "[" + group + "]";
      continue;
    }
    if (!inGroup || !line.starts_with(key)) continue;
    // A key that merely begins the same is passed over: with key Exec, "ExecX=a" stops at X, while
    // "Exec = a" gives "a".
    std::size_t at = key.size();
    while (at < line.size() && line[at] == ' ') ++at;
    if (at < line.size() && line[at] == '=') {
      std::size_t start = at + 1;
      while (start < line.size() && line[start] == ' ') ++start;
      return line.substr(start);
    }
  }
  return std::nullopt;
}

std::optional<std::string> FindDesktopFile(const std::string& id) {
  // The id is pasted into a path below, so a slash could lead out of the applications folders, and
  // an empty id would match the folder itself.
  if (id.empty() || id.find('/') != std::string::npos) return std::nullopt;
  // The user's own folder comes first, so an entry there overrides the system's entry of the same
  // id.
  std::vector<std::string> dirs{DataHome()};
  for (const std::string& dir : DataDirs()) dirs.push_back(dir);
  for (const std::string& dir : dirs) {
    const std::string path = dir + "/applications/" + id;
    if (Exists(path)) return path;
  }
  return std::nullopt;
}

}  // namespace

bool RunProgram(const Argv& argv, std::chrono::milliseconds wait) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  // The pointers borrow argv's strings, which outlive the spawn call; the cast only satisfies its
  // signature.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  const auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    // WNOHANG returns 0 while the child runs, so the loop can keep to its deadline. A child killed
    // by a signal counts as failed.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Still running: it has the address. Reap it whenever it ends.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

std::optional<std::string> DefaultHtmlDesktopEntry() {
  std::vector<std::string> lists{ConfigHome() + "/mimeapps.list"};
  for (const std::string& dir : ConfigDirs()) lists.push_back(dir + "/mimeapps.list");
  lists.push_back(DataHome() + "/applications/mimeapps.list");
  for (const std::string& dir : DataDirs()) lists.push_back(dir + "/applications/mimeapps.list");
  for (const std::string& list : lists) {
    const std::optional<std::string> ids = IniValue(list, "Default Applications", "text/html");
    if (!ids) continue;
    std::stringstream in(*ids);
    // Ids are tried from left to right: for "a.desktop;b.desktop;", b is used when a is not
    // installed. If none is, the next list gets its turn.
    for (std::string id; std::getline(in, id, ';');) {
      if (auto file = FindDesktopFile(id)) return file;
    }
  }
  return std::nullopt;
}

Argv ExpandExec(const std::string& exec, const std::string& address) {
  // Split into arguments: blanks separate, double quotes group, and inside quotes a backslash
  // keeps the next character.
  std::vector<std::string> raw;
  std::string current;
  // The flag any records that an argument has begun even if it has no characters yet, so a quoted
  // empty string survives as an argument.
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '\\' && i + 1 < exec.size()) {
        current += exec[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ' ' || c == '\t') {
      if (any || !current.empty()) raw.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  // The last argument has no blank after it to push it; an unclosed quote ends here too.
  if (any || !current.empty()) raw.push_back(current);

  // Field codes: the address for the file and URL codes, nothing for the rest.
  Argv argv;
  bool placed = false;
  for (const std::string& arg : raw) {
    if (arg == "%i" || arg == "%c" || arg == "%k") continue;
    std::string out;
    for (std::size_t i = 0; i < arg.size(); ++i) {
      if (arg[i] != '%' || i + 1 == arg.size()) {
        out += arg[i];
        continue;
      }
      const char code = arg[++i];
      if (code == '%') {
        out += '%';
      } else if (code == 'u' || code == 'U' || code == 'f' || code == 'F') {
        // The address goes in once, after the splitting, so blanks or quotes in it cannot make
        // further arguments. "app %u %F" gives app and the address; the second code expands to
        // nothing.
        if (!placed) out += address;
        placed = true;
      }
    }
    // An argument emptied by its codes disappears, but one written as empty is kept.
    if (!out.empty() || arg.empty()) argv.push_back(out);
  }
  if (!placed) argv.push_back(address);
  return argv;
}

std::optional<Argv> BrowserCommand(const std::string& desktopEntry, const std::string& address) {
  const std::optional<std::string> exec = IniValue(desktopEntry, "Desktop Entry", "Exec");
  // An empty Exec counts as none; expanded, it would leave the address itself as the program to
  // run.
  if (!exec || exec->empty()) return std::nullopt;
  return ExpandExec(*exec, address);
}

bool OpenLink(const std::string& address) {
  constexpr std::chrono::seconds kWait(5);
  // The opener and the browser inherit this thread's slice; it only waits for them, so it
  // gives up the short one the program's threads ask for.
  UseDefaultSlices();
  // A opener still running after the wait counts as success, so the browser is not started as
  // well.
  if (RunProgram({"xdg-open", address}, kWait)) return true;
  const std::optional<std::string> entry = DefaultHtmlDesktopEntry();
  if (!entry) return false;
  const std::optional<Argv> command = BrowserCommand(*entry, address);
  return command && RunProgram(*command, kWait);
}

}  // namespace pellowin::linux_desktop
