// How the real panel looks for a receiver's line that went away, and how soon it is back on
// the channel once the line returns. The panel runs on Qt's offscreen platform with COM1 on a
// link to a pseudo-terminal; closing the receiver's end hangs the line up. While the line is
// away the link leads to a FIFO in a folder watched with inotify, so that each look of the
// panel shows as an open of it (and fails, as on a missing device: a FIFO is no terminal).
// Then the link leads to a new pseudo-terminal, at a different point between two looks in each
// round, and the time until the lit lamp's command arrives there is measured.
//
//   comms_reconnect_bench [program]     the program defaults to the panel built with this bench
//
// CPU comes from the kernel's per-thread scheduler statistics, in nanoseconds: "between looks"
// is every thread of the panel from 100 ms after a look until 100 ms before the next is due.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/comms/PanelProcess.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestPty.h"
#include "tests/support/WaitUntil.h"

namespace {

using std::chrono::milliseconds;
constexpr int kRounds = 5;
constexpr int kLooksPerRound = 3;
constexpr auto kAfterLook = milliseconds(100);   // the quiet time sampled starts this late...
constexpr auto kBeforeLook = milliseconds(900);  // ...and ends here, before the next is due

double MsBetween(BenchClock::time_point from, BenchClock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Whether the process holds a descriptor on the terminal of line.
bool Holds(pid_t pid, const TTestPty& line) {
  struct stat own {};
  ::fstat(line.Slave(), &own);
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
        info.st_rdev == own.st_rdev) {
      return true;
    }
  }
  return false;
}

// Points the link at target in one step, as a device node appears under its name.
void PointLink(const std::filesystem::path& link, const std::string& target) {
  const std::filesystem::path fresh = link.string() + ".new";
  std::filesystem::create_symlink(target, fresh);
  std::filesystem::rename(fresh, link);
}

// Opens of the watched folder's files, as the panel's looks.
class TLookWatch {
 public:
  explicit TLookWatch(const std::filesystem::path& folder)
      : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
  }
  ~TLookWatch() { ::close(fd_); }
  TLookWatch(const TLookWatch&) = delete;
  TLookWatch& operator=(const TLookWatch&) = delete;

  // The time the next look was seen, or nothing within 5 s.
  std::optional<BenchClock::time_point> Next() {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 5000) <= 0) return std::nullopt;
    const auto seen = BenchClock::now();
    alignas(inotify_event) char events[4096];
    [[maybe_unused]] const ssize_t ignored = ::read(fd_, events, sizeof events);
    return seen;
  }
  void Drop() {
    alignas(inotify_event) char events[4096];
    while (::read(fd_, events, sizeof events) > 0) {
    }
  }

 private:
  const int fd_;
};

struct TFigures {
  std::vector<double> letGoMs, lookGapsMs, quietCpuNs, quietWakes, returnMs, awayCpuMsPerS;
};

double Max(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}
double Min(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : ORVENTO_PROGRAM;
  const TTempFolder folder("orvento-reconnect");
  const std::filesystem::path link = folder.Path() / "receiver-link";
  const std::filesystem::path away = folder.Path() / "away";
  if (::mkfifo(away.c_str(), 0600) != 0) return 1;
  auto line = std::make_unique<TTestPty>();
  PointLink(link, line->Path());
  TPanelProcess panel(program, {}, *line, "", link.string());
  if (!panel.Opened() || line->Read(2) != "F3") {
    std::fprintf(stderr, "the panel did not open its port\n");
    return 1;
  }
  Settle(panel.Pid());
  TLookWatch looks(folder.Path());
  TFigures figures;

  for (int round = 0; round < kRounds; ++round) {
    PointLink(link, away.string());
    looks.Drop();
    const auto hangUp = BenchClock::now();
    line->CloseMaster();
    if (!WaitUntil([&] { return !Holds(panel.Pid(), *line); })) {
      std::fprintf(stderr, "the panel kept the device of a hung-up line\n");
      return 1;
    }
    figures.letGoMs.push_back(MsBetween(hangUp, BenchClock::now()));

    auto last = looks.Next();
    const auto awayFrom = TaskTimes(panel.Pid());
    const auto awayStart = BenchClock::now();
    for (int look = 1; last && look < kLooksPerRound; ++look) {
      std::this_thread::sleep_until(*last + kAfterLook);
      const auto quietFrom = TaskTimes(panel.Pid());
      std::this_thread::sleep_until(*last + kBeforeLook);
      const TCost quiet = Between(panel.Pid(), quietFrom, TaskTimes(panel.Pid()));
      figures.quietCpuNs.push_back(quiet.cpuMs * 1e6);
      double wakes = 0;
      for (const uint64_t w : quiet.wakes) wakes += static_cast<double>(w);
      figures.quietWakes.push_back(wakes);
      const auto next = looks.Next();
      if (next) figures.lookGapsMs.push_back(MsBetween(*last, *next));
      last = next;
    }
    if (!last) {
      std::fprintf(stderr, "the panel did not look for the line\n");
      return 1;
    }
    const TCost awayCost = Between(panel.Pid(), awayFrom, TaskTimes(panel.Pid()));
    figures.awayCpuMsPerS.push_back(awayCost.cpuMs /
                                    (MsBetween(awayStart, BenchClock::now()) / 1000));

    // Back at a different point between two looks each round.
    std::this_thread::sleep_until(*last + milliseconds(100 + 200 * round));
    line = std::make_unique<TTestPty>();
    PointLink(link, line->Path());
    const auto back = BenchClock::now();
    const std::string arrived = line->Read(2);
    if (arrived != "F3") {
      std::fprintf(stderr, "after the line came back the panel wrote \"%s\"\n", arrived.c_str());
      return 1;
    }
    figures.returnMs.push_back(MsBetween(back, BenchClock::now()));
  }

  std::printf("%d rounds of hang-up, %d looks and return\n", kRounds, kLooksPerRound);
  std::printf("device let go after hang-up     %8.2f .. %8.2f ms\n", Min(figures.letGoMs),
              Max(figures.letGoMs));
  std::printf(
      "time between looks              %8.2f .. %8.2f ms  (%.2f looks per second at most)\n",
      Min(figures.lookGapsMs), Max(figures.lookGapsMs), 1000 / Min(figures.lookGapsMs));
  std::printf(
      "CPU between looks, all threads   %8.0f .. %8.0f ns in %lld ms, %.0f .. %.0f wake-ups\n",
      Min(figures.quietCpuNs), Max(figures.quietCpuNs),
      static_cast<long long>((kBeforeLook - kAfterLook).count()), Min(figures.quietWakes),
      Max(figures.quietWakes));
  std::printf("CPU while away, looks included   %8.3f .. %8.3f ms per second\n",
              Min(figures.awayCpuMsPerS), Max(figures.awayCpuMsPerS));
  std::printf("line back to command on the wire %8.2f .. %8.2f ms\n", Min(figures.returnMs),
              Max(figures.returnMs));
  return 0;
}
