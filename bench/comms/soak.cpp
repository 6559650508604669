// Long sessions against one port driven as the panel drives it: port changes between two
// receivers, unplug and replug cycles of a receiver with a selection after each, and a long
// run of selections. Prints the descriptors, memory and commands of each part and exits
// non-zero when a command is lost or out of order, a descriptor is left open, the heap grows
// past kHeapBound over the run of selections, or anything is reported. "--short" runs a few of
// each, as CI does.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "comms/ComPort.h"
#include "platform/Thread.h"
#include "tests/support/DeviceMap.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestPty.h"

namespace {

namespace fs = std::filesystem;

struct TRounds {
  int PortChanges;
  int Replugs;
  int Selections;
};
constexpr TRounds kFull{10000, 1000, 100000};
constexpr TRounds kShort{200, 20, 2000};

// How far the heap may grow over the run of selections while the port stays open, however
// long the run: the port keeps no record of each unwaited write once it has ended. A record
// of every write would take over 100 KiB in the short run and megabytes in the full one.
constexpr long kHeapBound = 64 * 1024;

// The command of the panel's selection number i: every channel of both banks in turn.
std::string Command(int i) {
  return std::string(1, i / 10 % 2 == 0 ? 'F' : 'M') + char('0' + i % 10);
}

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count - 1;  // the listing's own
}

std::size_t HeapInUse() {
  return mallinfo2().uordblks;
}

// The outcome of one part; any fault makes the program fail.
struct TPart {
  explicit TPart(const char* name) : Name(name) {}

  const char* Name;
  int Commands = 0;
  int Lost = 0;  // missing, out of order or garbled
  int DescriptorsBefore = 0;
  int DescriptorsAfter = 0;
  // Open descriptors after each selection, fewest and most.
  int DescriptorsLeast = std::numeric_limits<int>::max();
  int DescriptorsMost = 0;
  long HeapGrowth = 0;  // over the part while the port is open; bytes
  std::string Memory;

  bool Passed() const {
    return Lost == 0 && DescriptorsAfter == DescriptorsBefore &&
           DescriptorsLeast == DescriptorsMost && HeapGrowth <= kHeapBound;
  }
  void Print() const {
    std::printf("%s: %d commands, %d lost; descriptors %d before, %d..%d during, %d after\n", Name,
                Commands, Lost, DescriptorsBefore, DescriptorsLeast, DescriptorsMost,
                DescriptorsAfter);
    if (!Memory.empty()) std::printf("  %s\n", Memory.c_str());
  }
  void CountDescriptors() {
    const int open = OpenDescriptors();
    DescriptorsLeast = std::min(DescriptorsLeast, open);
    DescriptorsMost = std::max(DescriptorsMost, open);
  }
};

// What the panel does when a port is picked: close, choose, open.
void PickPort(comms::TComPort& port, comms::TPortType which) {
  port.Close();
  port.SetPort(which);
  port.Open();
}

// Selects channel i and checks that the receiver gets its command next.
void SelectAndCheck(comms::TComPort& port, TTestPty& receiver, int i, TPart& part) {
  const std::string command = Command(i);
  port.WriteStr(command, false);
  ++part.Commands;
  if (receiver.Read(command.size()) != command) ++part.Lost;
  platform::CheckSynchronize();
  part.CountDescriptors();
}

TPart ChangePorts(comms::TComPort& port, TDeviceMap& devices, int rounds) {
  TPart part("port changes");
  part.DescriptorsBefore = OpenDescriptors();
  {
    TTestPty first;
    TTestPty second;
    devices.Map(comms::COM1, first.Path());
    devices.Map(comms::COM2, second.Path());
    for (int i = 0; i < rounds; ++i) {
      const bool toSecond = i % 2 == 1;
      PickPort(port, toSecond ? comms::COM2 : comms::COM1);
      SelectAndCheck(port, toSecond ? second : first, i, part);
    }
    port.Close();
  }
  part.DescriptorsAfter = OpenDescriptors();
  return part;
}

// Each cycle: the receiver is plugged in (a new device behind the same path, as a USB
// adapter comes back under its name), the port is picked again, a channel selected, and the
// receiver unplugged while the port still holds it.
TPart ReplugReceiver(comms::TComPort& port, TDeviceMap& devices, const fs::path& folder,
                     int rounds) {
  TPart part("unplug/replug cycles");
  const fs::path link = folder / "receiver";
  const fs::path nextLink = folder / "receiver.next";
  devices.Map(comms::COM3, link);
  part.DescriptorsBefore = OpenDescriptors();
  for (int i = 0; i < rounds; ++i) {
    TTestPty receiver;
    fs::create_symlink(receiver.Path(), nextLink);
    fs::rename(nextLink, link);
    PickPort(port, comms::COM3);
    SelectAndCheck(port, receiver, i, part);
  }
  port.Close();
  part.DescriptorsAfter = OpenDescriptors();
  return part;
}

TPart Select(comms::TComPort& port, TDeviceMap& devices, int rounds) {
  TPart part("selections");
  part.DescriptorsBefore = OpenDescriptors();
  {
    TTestPty receiver;
    devices.Map(comms::COM4, receiver.Path());
    PickPort(port, comms::COM4);
    std::string sent;
    std::string received;
    sent.reserve(2 * static_cast<std::size_t>(rounds));
    received.reserve(sent.capacity());
    const std::size_t heapBefore = HeapInUse();
    for (int i = 0; i < rounds; ++i) {
      sent += Command(i);
      port.WriteStr(Command(i), false);
      ++part.Commands;
      if (i % 64 == 63) {
        received += receiver.ReadAvailable();
        platform::CheckSynchronize();
        part.CountDescriptors();
      }
    }
    received += receiver.Read(sent.size() - received.size());
    const std::size_t heapOpen = HeapInUse();
    port.Close();
    const std::size_t heapClosed = HeapInUse();
    for (std::size_t at = 0; at < sent.size(); at += 2) {
      if (received.compare(at, 2, sent, at, 2) != 0) ++part.Lost;
    }
    const auto growth = [&](std::size_t heap) {
      return static_cast<long>(heap) - static_cast<long>(heapBefore);
    };
    part.HeapGrowth = growth(heapOpen);
    char memory[160];
    std::snprintf(memory, sizeof memory,
                  "heap %+ld bytes while the port is open (at most %ld), %+ld once closed",
                  part.HeapGrowth, kHeapBound, growth(heapClosed));
    part.Memory = memory;
  }
  part.DescriptorsAfter = OpenDescriptors();
  return part;
}

}  // namespace

int main(int argc, char** argv) {
  const bool brief = argc > 1 && std::strcmp(argv[1], "--short") == 0;
  const TRounds rounds = brief ? kShort : kFull;
  int reports = 0;
  platform::SetApplicationExceptionHandler([&](std::exception_ptr) { ++reports; });

  const TTempFolder folder("orvento-soak");
  comms::TComPort port;
  port.SetBaudRate(comms::br1200);
  TDeviceMap devices;
  devices.Attach(port);

  const TPart parts[] = {ChangePorts(port, devices, rounds.PortChanges),
                         ReplugReceiver(port, devices, folder.Path(), rounds.Replugs),
                         Select(port, devices, rounds.Selections)};
  bool passed = reports == 0;
  for (const TPart& part : parts) {
    part.Print();
    passed = passed && part.Passed();
  }
  std::printf("reports: %d\n%s\n", reports, passed ? "passed" : "FAILED");
  return passed ? 0 : 1;
}
