#pragma once

#include <sys/types.h>

#include <QtGlobal>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The built orvento-station run as a user or a service manager runs it, with its config file,
// its state in a folder of the test's and its log read line by line; killed if still running
// when this ends.
class TStationRun {
 public:
  // asJournal: its standard error is named the journal's stream, as systemd names it.
  TStationRun(const std::filesystem::path& configFile, const std::filesystem::path& stateHome,
              bool asJournal = false);
  ~TStationRun();
  TStationRun(const TStationRun&) = delete;
  TStationRun& operator=(const TStationRun&) = delete;

  pid_t Pid() const { return pid_; }
  // The first line of its log from here on that contains text, once it arrives; empty when
  // none did before the deadline or the log ended.
  std::string WaitForLine(std::string_view text,
                          std::chrono::milliseconds deadline = std::chrono::seconds(10));
  // Every line of its log read so far.
  const std::string& Log() const { return log_; }
  // The port it listens on, from its start line; 0 when no start line came.
  quint16 WaitUntilListening();
  void Signal(int signal) const;
  // Its exit status once it ended; none when it still ran at the deadline (or was killed).
  std::optional<int> WaitForExit(std::chrono::milliseconds deadline = std::chrono::seconds(10));

 private:
  // Reads what the log has now or within the time left; false at the log's end or deadline.
  bool ReadMore(std::chrono::steady_clock::time_point until);

  pid_t pid_ = -1;
  int log_fd_ = -1;
  std::string log_;
  std::size_t seen_ = 0;  // how much of the log WaitForLine has looked through
  std::optional<int> status_;
};

// A config file for a station with its line on port, listening on any free loopback port
// unless remoteLines, which go under [Remote], say otherwise.
std::string StationConfig(const std::string& port, const std::string& remoteLines = "");
