// Saving survives a kill at any moment: a traced child process saves the panel's settings and
// is killed with SIGKILL at one system-call stop after another, so that every state the file
// system passes through during a save is one a kill can leave behind.
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/SettingsStore.h"
#include "tests/support/ExceptionMessage.h"
#include "tests/support/posix/TempConfigHome.h"

namespace {

namespace fs = std::filesystem;

// What the panel stores when it shuts down, in its order.
const std::pair<const char*, int32_t> kSaved[] = {
    {"Top", 120}, {"Left", 80}, {"Width", 640}, {"Height", 512}, {"port", 2}};

void Save() {
  const auto store = platform::OpenSettingsStore("Orvento");
  for (const auto& [name, value] : kSaved) store->WriteInteger("Formular", name, value);
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The names in folder other than the settings file itself.
std::vector<std::string> Leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != "Orvento.conf") names.push_back(entry.path().filename());
  }
  return names;
}

struct TTrace {
  int Stops = 0;  // system-call entries and exits the child passed
  bool Killed = false;
  int ExitCode = -1;  // when it ran to its end
};

// Runs work in a child process that this one traces, and kills it with SIGKILL when it
// reaches system-call stop killAt (entries and exits counted from 0); without killAt it runs
// to its end. A kill at an entry stop leaves that call undone, at an exit stop done.
TTrace RunTraced(const std::function<void()>& work, std::optional<int> killAt) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ::raise(SIGSTOP);
    try {
      work();
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  TTrace trace;
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
    ADD_FAILURE() << "the traced child did not start";
    return trace;
  }
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int signal = 0;
  for (;;) {
    ::ptrace(PTRACE_SYSCALL, child, nullptr, signal);
    signal = 0;
    if (::waitpid(child, &status, 0) != child) {
      ADD_FAILURE() << "lost the traced child";
      return trace;
    }
    if (WIFEXITED(status)) {
      trace.ExitCode = WEXITSTATUS(status);
      return trace;
    }
    if (WIFSIGNALED(status)) return trace;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status);  // a signal of its own: deliver it
      continue;
    }
    if (killAt && trace.Stops == *killAt) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      trace.Killed = true;
      return trace;
    }
    ++trace.Stops;
  }
}

TEST(SettingsCrashTest, AKillAtAnyMomentOfASaveLeavesAWholeFileAndNoPileOfTemporaries) {
  const TTempConfigHome config;
  const fs::path file = config.SettingsFile();
  fs::create_directories(config.SettingsFolder());
  const std::string original =
      "; the user's own notes\n[Ports]\nCOM1=/dev/ttyUSB0\n\n[Formular]\nTop=5\nLeft=7\n";

  // Every whole file a save passes through: the old one, then one more value each.
  std::vector<std::string> versions{original};
  WriteBytes(file, original);
  {
    const auto store = platform::OpenSettingsStore("Orvento");
    for (const auto& [name, value] : kSaved) {
      store->WriteInteger("Formular", name, value);
      versions.push_back(ReadBytes(file));
    }
  }

  WriteBytes(file, original);
  const TTrace whole = RunTraced(Save, std::nullopt);
  ASSERT_EQ(whole.ExitCode, 0);
  ASSERT_EQ(ReadBytes(file), versions.back());

  std::set<std::size_t> seen;
  for (int killAt = 0; killAt < whole.Stops; ++killAt) {
    WriteBytes(file, original);
    const TTrace trace = RunTraced(Save, killAt);
    ASSERT_TRUE(trace.Killed) << "the save ended before stop " << killAt;
    ASSERT_TRUE(fs::is_regular_file(file)) << "no settings file after a kill at stop " << killAt;
    const std::string after = ReadBytes(file);
    const auto version = std::find(versions.begin(), versions.end(), after);
    ASSERT_NE(version, versions.end()) << "torn file after a kill at stop " << killAt << ":\n"
                                       << after;
    seen.insert(static_cast<std::size_t>(version - versions.begin()));
    // A kill can leave the temporary file of the save it cut short, never more.
    ASSERT_LE(Leftovers(config.SettingsFolder()).size(), 1u) << "after a kill at stop " << killAt;
  }
  EXPECT_EQ(seen.size(), versions.size()) << "the kills missed some stretch of the save";

  Save();
  EXPECT_EQ(ReadBytes(file), versions.back());
  EXPECT_EQ(Leftovers(config.SettingsFolder()), std::vector<std::string>{});
}

// A process for the length of a test: it waits on a pipe and ends when the pipe closes.
class TLiveProcess {
 public:
  TLiveProcess() {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ends[1]);
      char byte;
      ::_exit(static_cast<int>(::read(ends[0], &byte, 1)));
    }
    ::close(ends[0]);
    writeEnd_ = ends[1];
  }
  ~TLiveProcess() {
    ::close(writeEnd_);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int writeEnd_ = -1;
};

// The id of a process that has ended and been reaped.
pid_t EndedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(SettingsCrashTest, ASaveRemovesOnlyTheTemporariesOfEndedProcesses) {
  const TTempConfigHome config;
  const fs::path folder = config.SettingsFolder();
  fs::create_directories(folder);
  WriteBytes(folder / "Orvento.conf", "[Formular]\nTop=5\n");
  const TLiveProcess live;
  const std::string ended = std::to_string(EndedProcess());
  const std::string running = std::to_string(live.Pid());
  const std::string self = std::to_string(::getpid());

  const struct {
    std::string Name;
    bool Kept;
  } cases[] = {
      {".Orvento.conf." + ended + ".0.tmp", false},  // left by a save that was cut short
      {".Orvento.conf." + ended + ".17.tmp", false},
      {".Orvento.conf." + running + ".0.tmp", true},  // a save under way elsewhere
      {".Orvento.conf." + self + ".999.tmp", true},   // this process's own
      {".Orvento.conf." + ended + ".tmp", true},      // not the pattern
      {".Orvento.conf." + ended + ".x.tmp", true},
      {".Orvento.conf.-" + ended + ".0.tmp", true},
      {".Orvento.conf." + ended + ".0.tmp.bak", true},
      {".Other.conf." + ended + ".0.tmp", true},  // another file's
      {"Orvento.conf." + ended + ".0.tmp", true},
  };
  for (const auto& c : cases) WriteBytes(folder / c.Name, "left over");

  platform::OpenSettingsStore("Orvento")->WriteInteger("Formular", "Top", 1);

  std::vector<std::string> expected;
  for (const auto& c : cases) {
    if (c.Kept) expected.push_back(c.Name);
  }
  std::vector<std::string> left = Leftovers(folder);
  std::sort(expected.begin(), expected.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(ReadBytes(folder / "Orvento.conf"), "[Formular]\nTop=1\n");
}

// What work returns, run in a child process whose user may not write to a folder of mode
// 0555: the superuser, who may write anywhere, gives up its rights there first.
std::string RunWithoutWriteRights(const std::function<std::string()>& work) {
  int ends[2];
  if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(1);
    const std::string result = work();
    ::_exit(::write(ends[1], result.data(), result.size()) == ssize_t(result.size()) ? 0 : 1);
  }
  ::close(ends[1]);
  std::string result;
  char buffer[256];
  for (ssize_t count; (count = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
    result.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed";
  return result;
}

// A folder the user may not write to fails the save with the store's message and leaves the
// old file as it was, with nothing beside it.
TEST(SettingsCrashTest, AReadOnlySettingsFolderFailsTheSaveAndKeepsTheOldFile) {
  const struct {
    std::string Content;
    const char* Message;
  } cases[] = {{"[Ports]\nCOM1=/dev/ttyUSB0\n", "Failed to create key Formular"},
               {"[Formular]\nTop=5\n", "Failed to set data for 'Top'"}};
  for (const auto& c : cases) {
    const TTempConfigHome config;
    const fs::path folder = config.SettingsFolder();
    fs::create_directories(folder);
    WriteBytes(folder / "Orvento.conf", c.Content);
    fs::permissions(config.Root(), fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
    fs::permissions(folder / "Orvento.conf", fs::perms::owner_read | fs::perms::owner_write |
                                                 fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);

    EXPECT_EQ(RunWithoutWriteRights([] {
                return MessageOf<platform::ERegistryException>([] {
                  platform::OpenSettingsStore("Orvento")->WriteInteger("Formular", "Top", 1);
                });
              }),
              c.Message);
    EXPECT_EQ(ReadBytes(folder / "Orvento.conf"), c.Content);
    EXPECT_EQ(Leftovers(folder), std::vector<std::string>{});
    fs::permissions(folder, fs::perms::owner_all);
  }
}

}  // namespace
