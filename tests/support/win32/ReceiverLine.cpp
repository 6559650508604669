/*
 * Talks to a simulated receiver through three things named by environment variables: a port to
 * open, a log file to read and a control pipe to write to. The log is read again in full for each
 * look, so a mark is simply a byte offset into it, and WaitForLog polls until the text turns up
 * from that offset on. Each request opens the pipe, writes one line and closes it again.
 */
#include "tests/support/win32/ReceiverLine.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "tests/support/WaitUntil.h"

namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to empty text counts as missing.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return value;
}

}  // namespace

TReceiverLine::TReceiverLine(std::string port, std::string log, std::string control)
    : port_(std::move(port)), log_(std::move(log)), control_(std::move(control)) {}

std::optional<TReceiverLine> TReceiverLine::FromEnvironment() {
  const auto port = Variable("ORVENTO_LINE_PORT");
  const auto log = Variable("ORVENTO_LINE_LOG");
  const auto control = Variable("ORVENTO_LINE_CONTROL");
  if (!port || !log || !control) return std::nullopt;
  return TReceiverLine(*port, *log, *control);
}

std::string TReceiverLine::Log() const {
  std::ifstream file(log_, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool TReceiverLine::WaitForLog(const std::string& text, size_t mark,
                               std::chrono::milliseconds deadline) const {
  return WaitUntil(
      [&] {
        const std::string log = Log();
        // A match has to begin at mark or later: with mark 10, text that starts at offset 8 does
        // not count, even if it runs past 10.
        return log.size() > mark && log.find(text, mark) != std::string::npos;
      },
      deadline);
}

// The control is a pipe on the host, which the harness reads one request a line; opening it
// returns once the harness is there to read.
void TReceiverLine::Request(const std::string& request) const {
  // OPEN_EXISTING makes a missing control an error here instead of creating a plain file in its
  // place.
  const HANDLE pipe = ::CreateFileA(control_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open the line's control " + control_ + ": " +
                             std::to_string(::GetLastError()));
  }
  const std::string line = request + "\n";
  DWORD written = 0;
  const BOOL sent =
      ::WriteFile(pipe, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  ::CloseHandle(pipe);
  // A write that succeeds but takes only part of the line is a failure too.
  if (!sent || written != line.size()) {
    throw std::runtime_error("cannot send '" + request + "' to the line's control");
  }
}
