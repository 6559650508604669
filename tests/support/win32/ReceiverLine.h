#pragma once

#include <chrono>
#include <optional>
#include <string>

// The receiver simulator's line as scripts/lib/wine-line offers it to a program under wine:
// the COM port that reaches the receiver, what the receiver printed, and requests that make
// it go away, come back, or stop reading.
class TReceiverLine {
 public:
  // The line the harness set up, or none when the program runs without it.
  static std::optional<TReceiverLine> FromEnvironment();

  // "COM5": the port as the program opens it.
  const std::string& Port() const { return port_; }
  // Everything the receiver printed so far.
  std::string Log() const;
  // Where the log ends now, for waiting on what comes after it.
  size_t Mark() const { return Log().size(); }
  // Waits until the log after mark contains text, or the deadline passes; answers whether it
  // did.
  bool WaitForLog(const std::string& text, size_t mark = 0,
                  std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

  // The receiver goes away as a pulled adapter does; Start brings it back on a new terminal.
  void Stop() const { Request("stop"); }
  void Start() const { Request("start"); }
  // The receiver reads nothing until Resume, so the line fills up.
  void Pause() const { Request("pause"); }
  void Resume() const { Request("resume"); }

 private:
  TReceiverLine(std::string port, std::string log, std::string control);
  void Request(const std::string& request) const;

  std::string port_;
  std::string log_;
  std::string control_;
};
