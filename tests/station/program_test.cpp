// The headless station as its users run it: the built program on a pseudo-terminal's line,
// driven by remote control and by signals, its log read as a service manager reads it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/station/StationRun.h"
#include "tests/support/TempConfig.h"
#include "tests/support/TestPty.h"
#include "tests/support/posix/LoopbackClient.h"

namespace {

using namespace std::chrono_literals;

// A TCP client of the station's remote control from a loopback address of its choice.
class TClient {
 public:
  // The local port stays 0, so the kernel picks one, while the bound address is the one the
  // station sees as its peer. A failed connect is only remembered here, and Ask then answers
  // "closed".
  TClient(quint16 port, const char* from = "127.0.0.1") : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in station{};
    station.sin_family = AF_INET;
    station.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &station.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&station), sizeof station) == 0;
  }
  ~TClient() { ::close(fd_); }

  // The answer to a line, complete once it ends in a line end; "closed" when the station
  // closed the connection without an answer.
  std::string Ask(const std::string& line) {
    // Without MSG_NOSIGNAL, a send on a connection the station has closed could raise SIGPIPE and
    // end the whole test program.
    if (!connected_ || ::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) < 0) return "closed";
    std::string answer;
    // TCP may deliver one answer in several pieces, so reading goes on until the last byte is a
    // line end.
    while (answer.empty() || answer.back() != '\n') {
      pollfd ready{fd_, POLLIN, 0};
      // Ten seconds of silence get a text of their own, so a station that hangs is told apart from
      // one that closed the connection.
      if (::poll(&ready, 1, 10000) <= 0) return "no answer: " + answer;
      char buffer[256];
      const ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
      if (count <= 0) return answer.empty() ? "closed" : answer + "(closed)";
      answer.append(buffer, static_cast<std::size_t>(count));
    }
    return answer;
  }

 private:
  int fd_;
  bool connected_ = false;
};

// What Hamlib's own network client prints for the commands, with the station as its radio.
std::string Rigctl(quint16 port, const std::string& commands) {
  // Standard error is folded into the output, so an expected empty answer also shows that rigctl
  // reported no error.
  const std::string command =
      "rigctl -m 2 -r 127.0.0.1:" + std::to_string(port) + " " + commands + " 2>&1";
  FILE* output = ::popen(command.c_str(), "r");
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, output)) text += buffer;
  ::pclose(output);
  return text;
}

class StationTest : public ::testing::Test {
 protected:
  void WriteConfig(const std::string& text) { std::ofstream(configFile_) << text; }
  TStationRun& Start(bool asJournal = false) {
    // The old run must end before the new one starts. Assignment alone would build the new run
    // while the old one still held the line and the state folder.
    station_.reset();
    // Each start within a test gets the same state folder, which is how a second run finds the
    // channel the first one saved.
    station_ = std::make_unique<TStationRun>(configFile_, folder_.Path() / "state", asJournal);
    return *station_;
  }
  // Looks only through the log read so far and reads nothing itself, so call it after a wait that
  // has brought the log up to the lines of interest.
  int CountLines(const std::string& text) const {
    int count = 0;
    for (std::size_t at = 0; (at = station_->Log().find(text, at)) != std::string::npos; ++at) {
      ++count;
    }
    return count;
  }

  // Declared before station_ and so destroyed after it: the station has ended by the time its
  // folder is removed.
  TTempFolder folder_{"orvento-station"};
  const std::filesystem::path configFile_ = folder_.Path() / "station.conf";
  std::unique_ptr<TStationRun> station_;
};

TEST_F(StationTest, TunesItsReceiverServesRigctlAndComesBackOnTheChannelItWasOn) {
  TTestPty line;
  WriteConfig(StationConfig(line.Path()));
  TStationRun& first = Start();
  const quint16 port = first.WaitUntilListening();
  ASSERT_NE(port, 0) << first.Log();
  EXPECT_EQ(line.Read(2), "F3") << "the first start's channel";
  EXPECT_NE(first.Log().find("info: Port " + line.Path() + " (device " + line.Path() + ")"),
            std::string::npos)
      << first.Log();

  // F sets the frequency and prints nothing; f then reads it back, so the one number is the whole
  // output.
  EXPECT_EQ(Rigctl(port, "F 137620000 f"), "137620000\n");
  EXPECT_EQ(line.Read(2), "F4");
  EXPECT_EQ(Rigctl(port, "F 137621000"), "") << "a Doppler step stays on the channel";
  // Waiting for nothing uses up the whole deadline, so checks like this one pass a short one.
  EXPECT_EQ(line.Read(2, 300ms), "") << "and writes nothing";

  first.Signal(SIGTERM);
  EXPECT_EQ(first.WaitForExit(), 0);

  // This destroys the run that first refers to, so from here on the test goes through station_.
  Start();
  EXPECT_EQ(line.Read(2), "F4") << "the channel it was on when it stopped";
  station_->Signal(SIGINT);
  EXPECT_EQ(station_->WaitForExit(), 0);
}

TEST_F(StationTest, AConfigItCannotUseOrAnAddressItCannotTakeEndsItAtOnceWithItsReason) {
  TTestPty line;
  // Binding to port 0 makes the kernel choose a free port, which getsockname then tells. The
  // socket listens until the end of the test, so the station cannot take that address.
  const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(taken, 1), 0);
  socklen_t size = sizeof address;
  ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &size);
  const std::string takenPort = std::to_string(ntohs(address.sin_port));

  const std::string file = configFile_.string();
  // A config that cannot be used ends with status 78, an address that is already taken with 1.
  const struct {
    std::string config;
    int status;
    std::string line;
  } cases[] = {
      {"[Remote]\nListen=4532\n", 78,
       "error: " + file + ": [Station] Port: missing: name the receiver's device"},
      {StationConfig(line.Path(), "Listen=nonsense\n"), 78,
       "error: " + file + ": [Remote] Listen: Remote control: \"nonsense\" is not an address"},
      {StationConfig(line.Path(), "Allow=192.168.1.0/33\n"), 78,
       "error: " + file + ": [Remote] Allow: Remote control: \"192.168.1.0/33\" in Allow"},
      {"[Station]\nPort=" + line.Path() + "\n[Remote]\nListen=127.0.0.1:" + takenPort + "\n", 1,
       "error: Remote control cannot listen on 127.0.0.1:" + takenPort + ": "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    WriteConfig(c.config);
    TStationRun& station = Start();
    EXPECT_EQ(station.WaitForExit(), c.status);
    // Only the beginning is compared, so the rest of the message, such as the reason after the
    // taken address, may vary.
    EXPECT_EQ(station.WaitForLine("error:").substr(0, c.line.size()), c.line) << station.Log();
  }
  std::filesystem::remove(configFile_);
  EXPECT_EQ(Start().WaitForExit(), 78);
  EXPECT_EQ(station_->WaitForLine("error:"),
            "error: " + file + ": cannot be read: No such file or directory");
  // One check serves for all the runs above: they named the same line, and whatever one of them
  // had written would still be waiting at the master.
  EXPECT_EQ(line.Read(2, 300ms), "") << "nothing reached the line";
  ::close(taken);
}

// A station started at boot often comes up before its USB adapter, and an adapter may be pulled
// while it runs: it says so once, looks once a second, and tunes the receiver once it is back.
TEST_F(StationTest, LooksForALineThatIsNotThereYetOrWentAwayAndTunesItsReceiverOnceItIsBack) {
  // The config names a symbolic link, so the test can make the device appear, vanish and return as
  // another pseudo-terminal under the same path.
  const std::filesystem::path device = folder_.Path() / "ttyUSB0";
  WriteConfig(StationConfig(device.string()));
  TStationRun& station = Start();
  const quint16 port = station.WaitUntilListening();
  ASSERT_NE(port, 0) << station.Log();
  EXPECT_NE(station.Log().find("error: Unable to open com port: 2.\n"), std::string::npos)
      << station.Log();
  EXPECT_NE(station.Log().find("(device not present)"), std::string::npos);

  auto line = std::make_unique<TTestPty>();
  std::filesystem::create_symlink(line->Path(), device);
  EXPECT_EQ(line->Read(2), "F3");
  EXPECT_FALSE(station.WaitForLine("is back").empty());
  EXPECT_EQ(CountLines("Unable to open com port"), 1) << "said once, however long it looked";

  // Closing the master hangs up the slave that the station has open, much as pulling the adapter
  // would.
  line->CloseMaster();
  EXPECT_FALSE(station.WaitForLine("went away").empty()) << station.Log();
  // A tracker's request while the line is away fails, and so does its repeat: the receiver is
  // still on F3, and the station says so.
  TClient tracker(port);
  EXPECT_EQ(tracker.Ask("F 137620000\n"), "RPRT -6\n");
  EXPECT_EQ(tracker.Ask("F 137620000\n"), "RPRT -6\n") << "a repeat is no success";
  EXPECT_EQ(tracker.Ask("f\n"), "137500000\n");
  // The new pseudo-terminal may have another path, so the link has to be made again, and the old
  // one removed first because create_symlink throws when the name exists.
  line = std::make_unique<TTestPty>();
  std::filesystem::remove(device);
  std::filesystem::create_symlink(line->Path(), device);
  EXPECT_EQ(line->Read(2), "F3") << "tuned again once the line is back";
  // The request that failed twice now succeeds and reaches the receiver, so the earlier failures
  // left nothing behind that would make it pass for a repeat.
  EXPECT_EQ(tracker.Ask("F 137620000\n"), "RPRT 0\n");
  EXPECT_EQ(line->Read(2), "F4");
}

TEST_F(StationTest, ServesOnlyTheClientsItsAllowListAdmitsAndTellsOfTheRestOnceASecond) {
  TTestPty line;
  WriteConfig(StationConfig(line.Path(), "Allow=127.0.0.2\n"));
  TStationRun& station = Start();
  const quint16 port = station.WaitUntilListening();
  ASSERT_NE(port, 0) << station.Log();
  EXPECT_EQ(TClient(port, "127.0.0.2").Ask("f\n"), "137500000\n");

  // Taken before the first refusal, so the time measured covers every one of them.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(TClient(port).Ask("f\n"), "closed");
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  EXPECT_FALSE(
      station.WaitForLine("warning: Remote control refused a client at 127.0.0.1: not in Allow")
          .empty())
      << station.Log();
  // One line at once and one more for each full second: 20 refusals within 0.4 s allow one line,
  // within 2.3 s three.
  EXPECT_LE(CountLines("refused"), 1 + seconds.count());
}

TEST_F(StationTest, SighupTakesAChangedPortListenAndAllowWithoutDroppingWhatStayed) {
  TTestPty first;
  TTestPty second;
  WriteConfig(StationConfig(first.Path(), "Allow=127.0.0.1, 127.0.0.2\n"));
  TStationRun& station = Start();
  const quint16 port = station.WaitUntilListening();
  ASSERT_EQ(first.Read(2), "F3");
  // The clients come from two addresses so that the new list can admit one and refuse the other.
  TClient stays(port, "127.0.0.1");
  TClient goes(port, "127.0.0.2");
  // Moves off F3, the channel of a first start, so that the F1 expected on the new line can only
  // come from carrying the channel over.
  ASSERT_EQ(stays.Ask("F 137100000\n"), "RPRT 0\n");
  ASSERT_EQ(first.Read(2), "F1");
  // The answer proves that this client was connected and served before the reload, so its later
  // "closed" is the new list's doing.
  ASSERT_EQ(goes.Ask("f\n"), "137100000\n");

  WriteConfig(StationConfig(second.Path(), "Allow=127.0.0.1\n"));
  station.Signal(SIGHUP);
  EXPECT_EQ(second.Read(2), "F1") << "the receiver on the new line is tuned as the old one was";
  EXPECT_FALSE(station.WaitForLine("Config re-read").empty()) << station.Log();
  EXPECT_EQ(stays.Ask("f\n"), "137100000\n") << "an admitted client stays connected\n"
                                             << station.Log();
  EXPECT_EQ(goes.Ask("f\n"), "closed") << "one the new list does not admit is closed";
  ASSERT_EQ(stays.Ask("F 137200000\n"), "RPRT 0\n");
  EXPECT_EQ(second.Read(2), "F0");
  EXPECT_EQ(first.Read(2, 300ms), "") << "the old line is let go";

  // The Listen value is the fault here; the whole file is refused, and the client that was
  // connected keeps being served.
  WriteConfig(StationConfig(second.Path(), "Listen=nonsense\n"));
  station.Signal(SIGHUP);
  EXPECT_FALSE(station.WaitForLine("the running config stays").empty()) << station.Log();
  EXPECT_EQ(stays.Ask("f\n"), "137200000\n") << "a config that cannot be used changes nothing";
  station.Signal(SIGTERM);
  EXPECT_EQ(station.WaitForExit(), 0);
}

TEST_F(StationTest, ItsLinesCarryJournalPrioritiesWhenItsStandardErrorIsTheJournal) {
  TTestPty line;
  WriteConfig(StationConfig(line.Path()));
  TStationRun& station = Start(true);
  // The priority stands where a terminal would show "info: ".
  EXPECT_FALSE(station.WaitForLine("<6>Port " + line.Path()).empty()) << station.Log();
  station.Signal(SIGTERM);
  EXPECT_EQ(station.WaitForExit(), 0);
}

}  // namespace
