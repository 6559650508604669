// Hostile receivers against the real panel: one that floods the line with a megabyte a second,
// one that sends break requests and garbage, one that holds the line stalled. The panel runs on
// Qt's offscreen platform with its port on a pseudo-terminal and its remote control on; while
// the receiver plays its part, a tracker selects a channel through the remote control every
// 50 ms, as a click would.
//
//   comms_hostile [--short] [program]    a minute each; --short: three seconds each, as CI runs
//
// Prints for each receiver the selections' round trips, the panel's CPU over that time (all
// threads, in nanoseconds from the kernel's scheduler statistics) and its memory. A quiet
// receiver runs first, as the reference. Fails when a selection goes unanswered, a command is
// lost, out of order or added on the line (on a held line the oldest commands may end unsent,
// each when its write time-out runs out), the panel's peak memory grows by more than
// kMemoryBoundKb, or the panel ends.
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/comms/PanelProcess.h"
#include "comms/ComTypes.h"
#include "tests/support/TestPty.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/posix/LoopbackClient.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr auto kFullRun = seconds(60);
constexpr auto kShortRun = seconds(3);
constexpr auto kSelectEvery = milliseconds(50);
constexpr size_t kGarbageChunk = 1000;  // every 10 ms
// What the panel's peak resident memory may grow by while a receiver plays its part. A panel
// that kept what it received would pass it within the first two seconds of the flood.
constexpr uint64_t kMemoryBoundKb = 2 * 1024;

// First-bank channels by frequency, each unlike the one before, so that every request selects
// another channel and writes.
struct TChannel {
  const char* frequencyHz;
  const char* command;
};
constexpr TChannel kChannels[] = {
    {"137200000", "F0"}, {"137620000", "F4"}, {"137700000", "F7"}, {"137850000", "F9"}};
// The last selection, once the receiver has stopped: a channel the others never choose, so
// that its command on the line shows that everything before it has come.
constexpr TChannel kClosing = {"137400000", "F2"};
constexpr size_t kCommandBytes = 2;

// What the line carries for a selection: the command twice, as a click writes it, for the
// button and then for the dial that turns to it.
std::string LineBytesOf(const TChannel& channel) {
  return std::string(channel.command) + channel.command;
}

// How long a command may wait at the head of a line held by flow control before its write
// ends unsent: the panel keeps the port's default write time-outs.
milliseconds CommandWriteTimeout() {
  const comms::TComTimeouts defaults;
  return milliseconds(defaults.WrTotalTOConstant +
                      defaults.WrTotalTOMultiplier * static_cast<int32_t>(kCommandBytes));
}

enum class THostile { Quiet, Flood, BreaksAndGarbage, Stall };

const char* NameOf(THostile hostile) {
  switch (hostile) {
    case THostile::Quiet:
      return "quiet receiver (reference)";
    case THostile::Flood:
      return "flood: 1 MB/s";
    case THostile::BreaksAndGarbage:
      return "break requests and garbage";
    case THostile::Stall:
      return "line stalled: output stopped, nothing read";
  }
  return "";
}

// The TCP port a process listens on, or 0: its listening socket found by inode among its
// descriptors and the system's IPv4 socket table.
uint16_t ListeningPort(pid_t pid) {
  namespace fs = std::filesystem;
  const fs::path process = "/proc/" + std::to_string(pid);
  std::set<std::string> sockets;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(process / "fd", error)) {
    sockets.insert(fs::read_symlink(entry, error).string());
  }
  std::ifstream table(process / "net/tcp");
  std::string row;
  std::getline(table, row);  // the heading
  while (std::getline(table, row)) {
    std::istringstream fields(row);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    constexpr const char* kListening = "0A";
    if (state == kListening && sockets.contains("socket:[" + inode + "]")) {
      return static_cast<uint16_t>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16));
    }
  }
  return 0;
}

// A client of the panel's remote control, as a satellite tracker is.
class TTracker {
 public:
  explicit TTracker(uint16_t port) : fd_(ConnectToLoopback(port)) {}
  ~TTracker() {
    if (fd_ >= 0) ::close(fd_);
  }
  TTracker(const TTracker&) = delete;
  TTracker& operator=(const TTracker&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // Asks for a frequency; answers whether the panel accepted it within ten seconds.
  bool Tune(const std::string& frequencyHz) {
    const std::string request = "F " + frequencyHz + "\n";
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
      return false;
    }
    static const std::string kAccepted = "RPRT 0\n";
    std::string answer;
    const auto end = BenchClock::now() + seconds(10);
    while (answer.size() < kAccepted.size() && BenchClock::now() < end) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      char bytes[64];
      const ssize_t count = ::read(fd_, bytes, kAccepted.size() - answer.size());
      if (count <= 0) return false;
      answer.append(bytes, static_cast<size_t>(count));
    }
    return answer == kAccepted;
  }

 private:
  int fd_;
};

// Garbage as a disturbed line delivers it: random bytes, spliced with the sequences a line
// that marks its errors gives for a break ("\377\0\0") and a parity or framing error
// ("\377\0" and the byte), NULs, XON and XOFF, and the characters that stand for interrupt,
// quit, suspend and end of file on a terminal that takes them as such.
std::string Garbage(std::mt19937& random) {
  static const std::string kSpecial[] = {
      std::string("\377\0\0", 3), std::string("\377\0", 2), std::string(1, '\0'), "\021", "\023",
      "\003\034\032\004"};
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<size_t> pick(0, std::size(kSpecial) - 1);
  std::string garbage;
  while (garbage.size() < kGarbageChunk) {
    garbage += byte(random) < 32 ? kSpecial[pick(random)]
                                 : std::string(1, static_cast<char>(byte(random)));
  }
  return garbage;
}

// What asking a pseudo-terminal for a break does: the three requests' answers, and what its
// other end then reads (a line that marks breaks would read "\377\0\0" for each), up to a byte
// sent behind them.
struct TBreakProbe {
  int setBreak = 0;
  int clearBreak = 0;
  int sendBreak = 0;
  std::string seen;
};

int ErrnoOf(int result) {
  return result == 0 ? 0 : errno;
}

TBreakProbe AskForBreaks(int master) {
  TBreakProbe probe;
  probe.setBreak = ErrnoOf(::ioctl(master, TIOCSBRK));
  probe.clearBreak = ErrnoOf(::ioctl(master, TIOCCBRK));
  probe.sendBreak = ErrnoOf(::tcsendbreak(master, 0));
  return probe;
}

TBreakProbe ProbeBreaks() {
  TTestPty pty;
  termios marking{};
  ::tcgetattr(pty.Slave(), &marking);
  ::cfmakeraw(&marking);
  marking.c_iflag |= PARMRK | INPCK;
  marking.c_iflag &= ~(IGNBRK | BRKINT);
  ::tcsetattr(pty.Slave(), TCSANOW, &marking);
  TBreakProbe probe = AskForBreaks(pty.Master());
  constexpr char kBehind = '.';
  pty.Send(std::string(1, kBehind));
  std::string seen;
  WaitUntil([&] {
    pollfd ready{pty.Slave(), POLLIN, 0};
    char bytes[64];
    const ssize_t count = ::poll(&ready, 1, 0) == 1 ? ::read(pty.Slave(), bytes, sizeof bytes) : 0;
    if (count > 0) seen.append(bytes, static_cast<size_t>(count));
    return seen.ends_with(kBehind);
  });
  probe.seen = seen.substr(0, seen.size() - 1);
  return probe;
}

struct TOutcome {
  bool started = false;
  int selections = 0;
  bool unanswered = false;
  size_t commands = 0;
  // Whether the line carried the commands in order, none added and none missing but the
  // oldest `dropped`.
  bool inOrder = false;
  size_t dropped = 0;
  double stalledSeconds = 0;
  std::vector<double> roundTripsMs;
  size_t receiverSent = 0;
  double seconds = 0;
  TCost cost;
  TMemory before;
  TMemory after;
  uint64_t rssMostKb = 0;
  bool alive = false;

  // A command whose write time-out ran out while the line was held ends unsent; each such
  // end takes a whole time-out of the stall, one after the other.
  bool DroppedOnlyByTimeouts() const {
    const double timeoutSeconds = std::chrono::duration<double>(CommandWriteTimeout()).count();
    return static_cast<double>(dropped) * timeoutSeconds <= stalledSeconds;
  }
  bool WithinMemoryBound() const { return after.peakKb - before.peakKb <= kMemoryBoundKb; }
  bool Passed() const {
    return started && !unanswered && inOrder && DroppedOnlyByTimeouts() && alive &&
           WithinMemoryBound();
  }
};

// What the line carried against what the selections wrote: the oldest commands may be
// missing, and all after them must be there, in order.
void Check(const std::string& expected, const std::string& received, TOutcome& outcome) {
  outcome.commands = expected.size() / kCommandBytes;
  const size_t missing = expected.size() - std::min(expected.size(), received.size());
  outcome.inOrder = missing % kCommandBytes == 0 && expected.ends_with(received);
  outcome.dropped = missing / kCommandBytes;
}

// The receiver's part, on a thread of its own until `end`; answers the bytes it sent.
size_t Play(THostile hostile, TTestPty& line, BenchClock::time_point end) {
  switch (hostile) {
    case THostile::Flood: {
      const std::string chunk(kFloodChunk, 'x');
      return SendEvery10ms(
          line.Master(), [&] { return chunk; }, end);
    }
    case THostile::BreaksAndGarbage: {
      std::mt19937 random(1);
      return SendEvery10ms(
          line.Master(),
          [&] {
            AskForBreaks(line.Master());
            return Garbage(random);
          },
          end);
    }
    case THostile::Quiet:
    case THostile::Stall:
      break;
  }
  return 0;
}

TOutcome Face(THostile hostile, const std::string& program, BenchClock::duration runFor) {
  TOutcome outcome;
  TTestPty line;
  const TPanelProcess panel(program, {}, line, "[Remote]\nListen=127.0.0.1:0\n");
  const pid_t pid = panel.Pid();
  uint16_t port = 0;
  outcome.started = panel.Opened() && line.Read(2) == "F3" &&
                    WaitUntil([&] { return (port = ListeningPort(pid)) != 0; }, seconds(20));
  if (!outcome.started) return outcome;
  TTracker tracker(port);
  outcome.started = tracker.Connected();
  if (!outcome.started) return outcome;

  Settle(pid);
  outcome.before = MemoryOf(pid);
  const auto timesBefore = TaskTimes(pid);
  const auto start = BenchClock::now();
  const auto end = start + runFor;
  // A line held by flow control: its output stopped, as a received XOFF stops a line that
  // honours XON/XOFF or a dropped CTS one with handshake, and the receiver reads nothing.
  const bool stalled = hostile == THostile::Stall;
  if (stalled) ::tcflow(line.Slave(), TCOOFF);
  const auto stalledSince = BenchClock::now();
  std::thread receiver([&] { outcome.receiverSent = Play(hostile, line, end); });

  std::string expected;
  std::string received;
  Every(kSelectEvery, end, [&] {
    if (outcome.unanswered) return;
    const TChannel& channel = kChannels[outcome.selections % std::size(kChannels)];
    ++outcome.selections;
    const auto asked = BenchClock::now();
    outcome.unanswered = !tracker.Tune(channel.frequencyHz);
    outcome.roundTripsMs.push_back(
        std::chrono::duration<double, std::milli>(BenchClock::now() - asked).count());
    expected += LineBytesOf(channel);
    if (!stalled) received += line.Read(expected.size() - received.size());
    outcome.rssMostKb = std::max(outcome.rssMostKb, MemoryOf(pid).rssKb);
  });
  receiver.join();
  outcome.cost = Between(pid, timesBefore, TaskTimes(pid));
  outcome.seconds = std::chrono::duration<double>(BenchClock::now() - start).count();

  if (stalled) {
    ::tcflow(line.Slave(), TCOON);
    outcome.stalledSeconds =
        std::chrono::duration<double>(BenchClock::now() - stalledSince).count();
  }
  if (!outcome.unanswered) {
    outcome.unanswered = !tracker.Tune(kClosing.frequencyHz);
    expected += LineBytesOf(kClosing);
  }
  received += line.ReadThrough(LineBytesOf(kClosing), seconds(30));
  Check(expected, received, outcome);
  outcome.after = MemoryOf(pid);
  outcome.alive = panel.Alive();
  return outcome;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

double Mib(uint64_t kb) {
  return static_cast<double>(kb) / 1024.0;
}

// Prints a receiver's figures; its CPU also as what it cost beyond the quiet receiver's
// `reference`, which made the same selections.
void Print(THostile hostile, const TOutcome& outcome, const TCost& reference) {
  std::printf("%s, %.1f s\n", NameOf(hostile), outcome.seconds);
  if (!outcome.started) {
    std::printf("  the panel did not start with its port and remote control\n");
    return;
  }
  std::printf("  receiver sent %.2f MB\n", static_cast<double>(outcome.receiverSent) / 1e6);
  std::printf("  %d selections and a closing one%s; %zu commands, %s; %s\n", outcome.selections,
              outcome.unanswered ? ", the last UNANSWERED" : "", outcome.commands,
              outcome.inOrder ? "in order, none added" : "LOST, ADDED OR OUT OF ORDER",
              outcome.alive ? "panel alive" : "PANEL ENDED");
  if (outcome.dropped > 0) {
    std::printf(
        "  the oldest %zu ended unsent, each after its write time-out of %lld ms at the "
        "head of the held line (held %.1f s)%s\n",
        outcome.dropped, static_cast<long long>(CommandWriteTimeout().count()),
        outcome.stalledSeconds, outcome.DroppedOnlyByTimeouts() ? "" : ": TOO MANY");
  }
  std::printf(
      "  round trip of a selection: median %.2f ms, 99th percentile %.2f ms, most %.2f ms\n",
      Percentile(outcome.roundTripsMs, 0.5), Percentile(outcome.roundTripsMs, 0.99),
      Percentile(outcome.roundTripsMs, 1.0));
  std::printf("  CPU %.2f ms all threads (%.2f%% of a core), main thread %.2f ms; %llu runs",
              outcome.cost.cpuMs, outcome.cost.cpuMs / (outcome.seconds * 10.0),
              outcome.cost.mainCpuMs, static_cast<unsigned long long>(outcome.cost.runs));
  if (hostile != THostile::Quiet) {
    const double moreMs = outcome.cost.cpuMs - reference.cpuMs;
    std::printf("; %+.2f ms against the quiet receiver", moreMs);
    if (outcome.receiverSent > 0) {
      std::printf(", that is %.2f ms per MB received",
                  moreMs / (static_cast<double>(outcome.receiverSent) / 1e6));
    }
  }
  std::printf(
      "\n  memory: VmRSS %.1f MiB before, %.1f most, %.1f after; VmHWM %.1f -> %.1f MiB "
      "(may grow by %.0f MiB)%s\n",
      Mib(outcome.before.rssKb), Mib(outcome.rssMostKb), Mib(outcome.after.rssKb),
      Mib(outcome.before.peakKb), Mib(outcome.after.peakKb), Mib(kMemoryBoundKb),
      outcome.WithinMemoryBound() ? "" : ": GREW MORE");
  std::fflush(stdout);
}

void PrintBreakProbe() {
  const TBreakProbe probe = ProbeBreaks();
  std::printf(
      "break requests on a pseudo-terminal's receiver end: TIOCSBRK %s, TIOCCBRK %s, "
      "tcsendbreak %s; the other end, marking breaks, read %zu bytes for them\n",
      std::strerror(probe.setBreak), std::strerror(probe.clearBreak),
      std::strerror(probe.sendBreak), probe.seen.size());
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = argc > 1 && std::strcmp(argv[1], "--short") == 0;
  const int programAt = brief ? 2 : 1;
  const std::string program = argc > programAt ? argv[programAt] : ORVENTO_PROGRAM;
  const BenchClock::duration runFor = brief ? kShortRun : kFullRun;
  PrintBreakProbe();
  bool passed = true;
  TCost reference;
  for (const THostile hostile :
       {THostile::Quiet, THostile::Flood, THostile::BreaksAndGarbage, THostile::Stall}) {
    const TOutcome outcome = Face(hostile, program, runFor);
    if (hostile == THostile::Quiet) reference = outcome.cost;
    Print(hostile, outcome, reference);
    passed = passed && outcome.Passed();
  }
  std::printf("%s\n", passed ? "passed" : "FAILED");
  return passed ? 0 : 1;
}
