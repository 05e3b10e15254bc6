// The web link: stand-in opener and browser scripts that record the arguments they get.
#include "platform/linux/link_opener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/linux/linux_services.h"
#include "tests/linux/fixtures.h"

namespace pellowin::linux_desktop {
namespace {

using namespace std::chrono_literals;
using testing::ElapsedSince;
using testing::FileExists;
using testing::ReadFile;
using testing::ScopedEnv;
using testing::TempDir;
using testing::WriteFile;
using testing::WriteScript;

// Follows a web address from an Exec line or the services down to the program that opens it.
// ExpandExec, DefaultHtmlDesktopEntry and BrowserCommand are checked alone; OpenLink is checked
// end to end, with xdg-open first and the default browser behind it. The fixture points PATH and
// the XDG variables into a scratch folder, where shell scripts take the place of the real programs
// and leave their arguments in files that the tests read back. RunProgram is tested without the
// fixture, on the machine's own sh, true and false.
TEST(ExpandExecTest, SplitsTheExecLineAndPutsTheAddressInOnce) {
  // The address has a percent code and an ampersand of its own. Expanding it a second time or
  // decoding it would turn %75 into something else and fail every case.
  const std::string a = "https://vel.test/p?q=1&r=%75";
  struct Case {
    std::string exec;
    Argv argv;
  };
  // A line without %u or %U gets the address at its end, so "b %F" gives b and the address. Of two
  // places the first is filled and the second dropped, and %% becomes a plain percent sign, so
  // "%%u" stays the text %u. An empty pair of quotes is still an argument, and quotes may end
  // inside a word: "a b"c is the one argument a bc.
  const std::vector<Case> cases{
      {"firefox %u", {"firefox", a}},
      {"browser", {"browser", a}},
      {"\"/opt/My Browser/run\" --new %U", {"/opt/My Browser/run", "--new", a}},
      {"b %f %i %c %k", {"b", a}},
      {"b %F", {"b", a}},
      {"b --x=%u", {"b", "--x=" + a}},
      {"b %%u %u", {"b", "%u", a}},
      {"b %u %U", {"b", a}},
      {"b\t %u  ", {"b", a}},
      {"b \"\" %u", {"b", "", a}},
      {R"("b \"q\" \\ \$x \`y\`" %u)", {R"(b "q" \ $x `y`)", a}},
      {R"("a b"c "d" %u)", {"a bc", "d", a}},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandExec(c.exec, a), c.argv) << c.exec;
}

// A scratch home: XDG folders, a bin folder that is all of PATH, and stand-in programs that write
// their arguments, each ended by a NUL, into a file.
class LinkOpenerTest : public ::testing::Test {
 protected:
  // The applications folders under data and dirs1 are left out here; the one test that needs them
  // makes them.
  LinkOpenerTest() {
    for (const char* sub : {"bin", "config", "data", "dirs1", "dirs2/applications", "out"}) {
      std::filesystem::create_directories(home_ / sub);
    }
  }

  // The opener records its arguments and exits with the status.
  void StandInOpener(int status) { StandIn(home_ / "bin/xdg-open", "opener", status); }
  // Sets up a browser as a desktop has it: a script, an entry whose Exec line names the script by
  // full path, and a list in the config home that makes the entry the default for text/html. The
  // script lies outside bin, so a lookup in PATH cannot find it; when it runs, the entry was
  // followed.
  void StandInBrowser(int status) {
    StandIn(home_ / "dirs2/applications/standin-bin", "browser", status);
    WriteFile(home_ / "dirs2/applications/standin.desktop",
              "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=" +
                  (home_ / "dirs2/applications/standin-bin") + " %u\n");
    WriteFile(home_ / "config/mimeapps.list",
              "[Default Applications]\ntext/html=standin.desktop\n");
  }
  // The shell's printf repeats its format for every argument, so the arguments a and b leave a,
  // NUL, b, NUL. A new run replaces the record of the one before.
  void StandIn(const std::string& path, const std::string& name, int status) {
    WriteScript(path, "printf '%s\\0' \"$@\" > " + testing::ShellQuote(Record(name)) + "\nexit " +
                          std::to_string(status));
  }

  std::string Record(const std::string& name) const { return home_ / ("out/" + name); }
  // The arguments a stand-in got; nullopt when it never ran.
  std::optional<Argv> Args(const std::string& name) const {
    if (!FileExists(Record(name))) return std::nullopt;
    Argv args;
    std::string record = ReadFile(Record(name));
    // Without a further NUL, find gives npos and min cuts it to the size, so an unended last piece
    // is kept too. For a, NUL, b, NUL the pieces start at 0 and 2, and at 4 the loop ends. Two
    // NULs in a row give an empty argument.
    for (std::size_t at = 0; at < record.size();) {
      const std::size_t end = std::min(record.find('\0', at), record.size());
      args.push_back(record.substr(at, end - at));
      at = end + 1;
    }
    return args;
  }

  // Stays above the variables: their values are built from its path, and members are made in the
  // order they are declared.
  TempDir home_;
  ScopedEnv path_{"PATH", home_ / "bin"};
  // This folder is not created, and neither is the one in XDG_CONFIG_DIRS, so a lookup that falls
  // back to them finds nothing of the machine's own settings.
  ScopedEnv home_env_{"HOME", home_ / "nowhere"};
  ScopedEnv config_{"XDG_CONFIG_HOME", home_ / "config"};
  ScopedEnv config_dirs_{"XDG_CONFIG_DIRS", home_ / "nowhere"};
  ScopedEnv data_{"XDG_DATA_HOME", home_ / "data"};
  // The slash binds tighter than the plus, so this is two whole paths joined by a colon.
  ScopedEnv data_dirs_{"XDG_DATA_DIRS", home_ / "dirs1" + ":" + home_ / "dirs2"};
};

TEST_F(LinkOpenerTest, FindsTheDefaultHtmlEntryByPrecedence) {
  const std::string dataEntry = home_ / "data/applications/a.desktop";
  const std::string dirsEntry = home_ / "dirs2/applications/b.desktop";
  std::filesystem::create_directories(home_ / "data/applications");
  WriteFile(dataEntry, "[Desktop Entry]\nExec=a %u\n");
  WriteFile(dirsEntry, "[Desktop Entry]\nExec=b %u\n");
  struct Case {
    const char* name;
    std::string configList, dataDirsList;
    std::optional<std::string> entry;
  };
  // Entry a lies in the data home and b in the second data folder. "gone;b;a" must give b: the
  // order in the list decides, not the folder that holds the entry. The id with ../ would lead to
  // the real a.desktop if it were just joined to the folder, so nullopt shows that the id itself
  // was turned down.
  const std::vector<Case> cases{
      {"none", "", "", std::nullopt},
      {"config home", "[Default Applications]\ntext/html=a.desktop\n", "", dataEntry},
      {"data dirs", "", "[Default Applications]\ntext/html = b.desktop\n", dirsEntry},
      {"config home first", "[Default Applications]\ntext/html=b.desktop\n",
       "[Default Applications]\ntext/html=a.desktop\n", dirsEntry},
      {"first installed id", "[Default Applications]\ntext/html=gone.desktop;b.desktop;a.desktop\n",
       "", dirsEntry},
      {"nothing installed: the next list", "[Default Applications]\ntext/html=gone.desktop\n",
       "[Default Applications]\ntext/html=a.desktop\n", dataEntry},
      {"other groups and types",
       "[Added Associations]\ntext/html=a.desktop\n"
       "[Default Applications]\ntext/htmlx=a.desktop\nx-scheme-handler/http=a.desktop\n",
       "", std::nullopt},
      {"no folders in ids", "[Default Applications]\ntext/html=../applications/a.desktop\n", "",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lists are written anew for each case, the empty ones too, so that nothing is left from
    // the case before.
    WriteFile(home_ / "config/mimeapps.list", c.configList);
    std::filesystem::create_directories(home_ / "dirs1/applications");
    WriteFile(home_ / "dirs1/applications/mimeapps.list", c.dataDirsList);
    EXPECT_EQ(DefaultHtmlDesktopEntry(), c.entry);
  }
}

TEST_F(LinkOpenerTest, TheBrowserCommandComesFromTheEntrysExecLine) {
  const std::string entry = home_ / "entry.desktop";
  // TryExec, the blanks around the equals sign, the carriage return and the second group's Exec
  // are all there to mislead a loose parser.
  WriteFile(entry,
            "[Desktop Entry]\nTryExec=no\nExec = \"/opt/B r/b\" --new-window %u\r\n"
            "[Desktop Action private]\nExec=b --private %u\n");
  EXPECT_EQ(BrowserCommand(entry, "https://vel.test/"),
            (Argv{"/opt/B r/b", "--new-window", "https://vel.test/"}));
  // The private window's command must not step in when the main group has no Exec line.
  WriteFile(entry, "[Desktop Entry]\nName=b\n[Desktop Action private]\nExec=b --private %u\n");
  EXPECT_EQ(BrowserCommand(entry, "https://vel.test/"), std::nullopt);
  EXPECT_EQ(BrowserCommand(home_ / "missing.desktop", "https://vel.test/"), std::nullopt);
}

TEST_F(LinkOpenerTest, TheOpenerGetsTheAddressAndTheBrowserIsLeftAlone) {
  StandInOpener(0);
  // The browser is fully set up, so the missing record below means that it was not tried, not that
  // it could not run.
  StandInBrowser(0);
  EXPECT_TRUE(OpenLink("https://vel.test/a"));
  EXPECT_EQ(Args("opener"), Argv{"https://vel.test/a"});
  EXPECT_EQ(Args("browser"), std::nullopt);
}

TEST_F(LinkOpenerTest, WhenTheOpenerFailsTheDefaultBrowserOpensTheAddress) {
  struct Case {
    const char* name;
    bool opener;  // an xdg-open is on PATH, failing
    int browserStatus;
    bool browserEntry;
    bool opened;
  };
  const std::vector<Case> cases{
      {"opener fails", true, 0, true, true},       {"no opener", false, 0, true, true},
      {"browser fails too", true, 3, true, false}, {"no browser entry", true, 0, false, false},
      {"neither", false, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away what the last case left. The desktop entry itself may stay, since without
    // mimeapps.list nothing makes it the default.
    std::filesystem::remove(home_ / "bin/xdg-open");
    std::filesystem::remove(home_ / "config/mimeapps.list");
    std::filesystem::remove(Record("opener"));
    std::filesystem::remove(Record("browser"));
    if (c.opener) StandInOpener(1);
    if (c.browserEntry) StandInBrowser(c.browserStatus);
    EXPECT_EQ(OpenLink("https://vel.test/b"), c.opened);
    if (c.opener) {
      EXPECT_EQ(Args("opener"), Argv{"https://vel.test/b"});
    }
    if (c.browserEntry) {
      EXPECT_EQ(Args("browser"), Argv{"https://vel.test/b"});
    }
  }
}

TEST_F(LinkOpenerTest, NoShellEverSeesTheAddress) {
  // PATH holds only the stand-ins, so the commands name touch by its full path.
  const std::string marker = home_ / "pwned";
  // Between them these try a semicolon, backquotes, $( ), a pipe and a redirection after a
  // newline, each of which would make the marker in a shell. The %u and %% in the last one must
  // also survive the browser's Exec line unexpanded.
  const std::vector<std::string> addresses{
      "https://vel.test/?a=1;/bin/touch${IFS}" + marker + "&b=`/bin/touch " + marker + "`",
      "https://vel.test/$(/bin/touch " + marker + ")|/bin/touch " + marker,
      "https://vel.test/' \"quoted\" \\ %u %% *\n>" + marker,
  };
  // With 0 the opener takes the address; with 1 it fails, and the same address goes through the
  // browser's entry.
  for (int opener : {0, 1}) {
    for (const std::string& address : addresses) {
      SCOPED_TRACE((opener == 0 ? "opener: " : "browser: ") + address);
      std::filesystem::remove(Record("opener"));
      std::filesystem::remove(Record("browser"));
      StandInOpener(opener);
      StandInBrowser(0);
      EXPECT_TRUE(OpenLink(address));
      EXPECT_EQ(Args(opener == 0 ? "opener" : "browser"), Argv{address});
      std::this_thread::sleep_for(20ms);  // a backgrounded command would have run by now
      EXPECT_FALSE(FileExists(marker));
    }
  }
}

TEST_F(LinkOpenerTest, TheServicesPassAGbkAddressInUtf8) {
  StandInOpener(0);
  std::function<bool()> open;
  {
    LinuxServices services;
    // In GBK, B8 E8 is one character, which is E6 AD 8C in UTF-8. The two characters after q= grow
    // from four bytes to six, and the ASCII around them stays as it is.
    open = services.LinkOpener("https://vel.test/\xB8\xE8?q=\xD6\xD0\xCE\xC4");
  }
  EXPECT_EQ(Args("opener"), std::nullopt) << "nothing runs until the job does";
  // The job holds all it needs: the services that made it are gone, and it runs on a thread.
  bool opened = false;
  // The join comes before opened is read, so a plain bool is enough.
  std::thread([&] { opened = open(); }).join();
  EXPECT_TRUE(opened);
  EXPECT_EQ(Args("opener"), Argv{"https://vel.test/\xE6\xAD\x8C?q=\xE4\xB8\xAD\xE6\x96\x87"});
}

TEST(RunProgramTest, TrueForSuccessOrAProgramStillRunning) {
  struct Case {
    Argv argv;
    bool result;
  };
  // The last program sleeps for 1 s against a limit of 200 ms, so it is still running when the
  // wait ends and counts as a success. A non-zero exit, death by a signal and a program that
  // cannot be started are all false.
  const std::vector<Case> cases{
      {{}, false},
      {{"true"}, true},
      {{"false"}, false},
      {{"/nonexistent/program"}, false},
      {{"sh", "-c", "exit 7"}, false},
      {{"sh", "-c", "kill -9 $$"}, false},
      // Its own output closed, so nothing waits on ours until it ends.
      {{"sh", "-c", "exec sleep 1 </dev/null >/dev/null 2>&1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.empty() ? "(empty)" : c.argv.back());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunProgram(c.argv, 200ms), c.result);
    // Well under the sleeper's second, so waiting for its end would fail here.
    EXPECT_LT(ElapsedSince(start), 500ms);
  }
}

}  // namespace
}  // namespace pellowin::linux_desktop
