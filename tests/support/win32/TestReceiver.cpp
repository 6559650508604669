#include "tests/support/TestReceiver.h"

#include <optional>
#include <stdexcept>
#include <string_view>

#include "tests/support/WaitUntil.h"
#include "tests/support/win32/ReceiverLine.h"

namespace {

// The bytes the receiver's log shows from mark on: a channel command is a line that starts
// with it ("F3  137,50 MHz", "M0"), any other byte a line "?? 0xHH"; the rest of the log (the
// line settings, start and stop) carries none. A line counts once its end is there.
std::string BytesInLog(const std::string& log, std::size_t mark) {
  std::string bytes;
  for (std::size_t end = 0; (end = log.find('\n', mark)) != std::string::npos; mark = end + 1) {
    const std::string_view line(log.data() + mark, end - mark);
    const bool command = line.size() >= 2 && (line[0] == 'F' || line[0] == 'M') && line[1] >= '0' &&
                         line[1] <= '9' && (line.size() == 2 || line[2] == ' ');
    if (command) {
      bytes += line.substr(0, 2);
    } else if (line.starts_with("?? 0x")) {
      bytes += static_cast<char>(std::stoi(std::string(line.substr(5)), nullptr, 16));
    }
  }
  return bytes;
}

TReceiverLine LineOfTheHarness() {
  std::optional<TReceiverLine> line = TReceiverLine::FromEnvironment();
  if (!line) throw std::runtime_error("no receiver line: run the test under scripts/lib/wine-line");
  return *line;
}

}  // namespace

// The log only grows while the test program runs: what a test has read stays counted.
struct TTestReceiver::TImpl {
  TReceiverLine line = LineOfTheHarness();
  std::size_t mark = line.Mark();
  std::size_t taken = 0;  // bytes from mark on that reads have answered
};

TTestReceiver::TTestReceiver() : impl_(std::make_unique<TImpl>()) {}

TTestReceiver::~TTestReceiver() = default;

std::string TTestReceiver::Device() const {
  return impl_->line.Port();
}

// Like a read of a terminal, the answer holds everything that arrived, even beyond count.
std::string TTestReceiver::Read(std::size_t count, std::chrono::milliseconds deadline) {
  std::string arrived;
  WaitUntil(
      [&] {
        arrived = BytesInLog(impl_->line.Log(), impl_->mark).substr(impl_->taken);
        return arrived.size() >= count;
      },
      deadline);
  impl_->taken += arrived.size();
  return arrived;
}
