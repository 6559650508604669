// The panel's protocol beside Hamlib's own rigctld with its dummy radio (model 1): the same
// bytes go to both over TCP, and the answers must match byte for byte where the two radios'
// values are alike. Where they differ by design (the dummy's first frequency, passband,
// squelch and capabilities are its own) the answers must have the same shape. The panel
// answers as Hamlib 4.6's rigctld does (Debian 13); where another release answers otherwise,
// its answers are listed below, and the test holds against whichever rigctld is installed.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTcpSocket>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "remote/Server.h"
#include "tests/remote/TestChannels.h"
#include "tests/support/ServeUntil.h"

namespace {

// The port a process listens on for TCP, from the system's socket table: rigctld, asked for
// any free port, does not say which one it got.
std::optional<quint16> ListeningPort(qint64 pid) {
  const std::filesystem::path process = "/proc/" + std::to_string(pid);
  std::set<std::string> sockets;
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator(process / "fd", error)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
    if (target.starts_with("socket:[")) sockets.insert(target.substr(8, target.size() - 9));
  }
  std::ifstream table(process / "net" / "tcp");
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    if (state == "0A" && sockets.contains(inode)) {  // 0A: listening
      return static_cast<quint16>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16));
    }
  }
  return std::nullopt;
}

// One client connection, as a tracker keeps one. rigctld mixes up the answers of clients
// that connect and quit in quick succession, so each server gets one connection for the
// whole table.
class TConnection {
 public:
  explicit TConnection(quint16 port) {
    QObject::connect(&socket_, &QTcpSocket::readyRead,
                     [this] { received_ += socket_.readAll().toStdString(); });
    socket_.connectToHost(QHostAddress::LocalHost, port);
  }

  // Sends the bytes and then queries whose answers mark the end of theirs; answers what came
  // before that mark. No row answers as the mark does, and its plain form is framed the same
  // whatever separator earlier commands asked for.
  std::string Ask(const std::string& bytes) {
    static constexpr std::string_view kMark = "\\get_powerstat \\get_powerstat \\get_powerstat\n";
    static constexpr std::string_view kMarkAnswer = "1\n1\n1\n";
    const std::string sent = bytes + std::string(kMark);
    socket_.write(sent.data(), static_cast<qint64>(sent.size()));
    EXPECT_TRUE(ServeUntil([&] { return received_.ends_with(kMarkAnswer); }))
        << "unanswered: " << received_;
    std::string answer = received_.substr(0, received_.size() - kMarkAnswer.size());
    received_.clear();
    return answer;
  }

 private:
  QTcpSocket socket_;
  std::string received_;
};

// Hamlib's dummy radio on a free loopback port; with a PTT of its own so that it answers
// get_ptt as the panel does.
class Rigctld {
 public:
  Rigctld() {
    process_.start("rigctld", {"-m", "1", "-P", "RIG", "-T", "127.0.0.1", "-t", "0"});
    if (!process_.waitForStarted()) return;
    ServeUntil([&] {
      port_ = ListeningPort(process_.processId());
      return port_ || process_.state() == QProcess::NotRunning;
    });
  }
  ~Rigctld() {
    process_.terminate();
    process_.waitForFinished();
  }
  std::optional<quint16> Port() const { return port_; }

 private:
  QProcess process_;
  std::optional<quint16> port_;
};

// The release of the rigctld on the path, as Hamlib numbers it ("4.5.4"); empty when it does
// not say.
std::string RigctldVersion() {
  QProcess process;
  process.start("rigctld", {"--version"});
  process.waitForFinished();
  // "rigctld Hamlib 4.5.4 Jan 10 01:31:41Z 2023 SHA=921cc5"
  const std::string text = process.readAllStandardOutput().toStdString();
  const std::size_t at = text.find("Hamlib ");
  if (at == std::string::npos) return "";
  const std::size_t start = at + 7;
  return text.substr(start, text.find(' ', start) - start);
}

// What a release of rigctld answers where it differs from the panel (and from 4.6), by the
// release's first two numbers and the bytes sent. The one place that knows them.
struct TKnownDifference {
  std::string_view release;
  std::string_view sent;
  std::string_view rigctld;
};

constexpr TKnownDifference kKnownDifferences[] = {
    // Hamlib 4.5 (Debian 12) names VFOA as the transmitting VFO of a radio without split;
    // 4.6 names none, and its network client reads either.
    {"4.5", "s\n", "0\nVFOA\n"},
    {"4.5", "+s\n", "get_split_vfo:\nSplit: 0\nTX VFO: VFOA\nRPRT 0\n"},
    {"4.5", ",\\get_split_vfo\n", "get_split_vfo:,Split: 0,TX VFO: VFOA,RPRT 0\n"},
    {"4.5", "v s t \\get_powerstat\n", "VFOA\n0\nVFOA\n0\n1\n"},
    // Hamlib 4.5 ends the power status with a line end whatever the separator.
    {"4.5", "|\\get_powerstat\n", "get_powerstat:|Power Status: 1\nRPRT 0\n"},
    {"4.5", ";\\get_powerstat\n", "get_powerstat:;Power Status: 1\nRPRT 0\n"},
};

// What that release of rigctld answers to the bytes sent, when it differs from the panel.
std::optional<std::string> KnownDifference(const std::string& version, std::string_view sent) {
  for (const TKnownDifference& known : kKnownDifferences) {
    if (version.starts_with(std::string(known.release) + ".") && sent == known.sent) {
      return std::string(known.rigctld);
    }
  }
  return std::nullopt;
}

enum class TCompare {
  kBytes,
  kShape,  // every number stands for any number
  kFrame,  // the first line and the last: the capability blocks differ, not their frames
};

std::string Shape(const std::string& answer, TCompare compare) {
  if (compare == TCompare::kShape) return std::regex_replace(answer, std::regex("[0-9.]+"), "#");
  if (compare == TCompare::kFrame) {
    const auto last = answer.rfind('\n', answer.size() - 2);
    return answer.substr(0, answer.find('\n')) + "\n...\n" + answer.substr(last + 1);
  }
  return answer;
}

struct TRow {
  std::string sent;
  std::string panel;  // what the panel answers
  TCompare compare = TCompare::kBytes;
};

// In order: the dummy radio keeps the frequency it is sent, so after the first set both
// radios stand on 137620000.
const TRow kRows[] = {
    // First: rigctld frames this header with the separator another client used last.
    {"+\\dump_state\n", "dump_state:\n...\nRPRT 0\n", TCompare::kFrame},
    {"f\n", "137500000\n", TCompare::kShape},
    {"F 137620000\n", "RPRT 0\n"},
    {"f\n", "137620000\n"},
    // A frequency between channels reads back as asked, as the dummy tunes to the Hz.
    {"F 137618841\n", "RPRT 0\n"},
    {"f\n", "137618841\n"},
    {"|\\get_freq\n", "get_freq:|Frequency: 137618841|RPRT 0\n"},
    {"F 137620000\n", "RPRT 0\n"},
    {"\\get_freq\n", "137620000\n"},
    // Extended form: each prefix, long names, sets echoing their words, a failure.
    {"+f\n", "get_freq:\nFrequency: 137620000\nRPRT 0\n"},
    {";f\n", "get_freq:;Frequency: 137620000;RPRT 0\n"},
    {"|f\n", "get_freq:|Frequency: 137620000|RPRT 0\n"},
    {",f\n", "get_freq:,Frequency: 137620000,RPRT 0\n"},
    {"+ f\n", "get_freq:\nFrequency: 137620000\nRPRT 0\n"},
    {"+\\get_freq\n", "get_freq:\nFrequency: 137620000\nRPRT 0\n"},
    {"+F 137620000\n", "set_freq: 137620000\nRPRT 0\n"},
    {";F 137620000.000000\n", "set_freq: 137620000.000000;RPRT 0\n"},
    {"|\\set_freq 137620000\n", "set_freq: 137620000|RPRT 0\n"},
    {",F abc\n", "set_freq: abc,RPRT -1\n"},
    {"m\n", "FM\n0\n", TCompare::kShape},
    {"+m\n", "get_mode:\nMode: FM\nPassband: 0\nRPRT 0\n", TCompare::kShape},
    {"|\\get_mode\n", "get_mode:|Mode: FM|Passband: 0|RPRT 0\n", TCompare::kShape},
    {"M FM 0\n", "RPRT 0\n"},
    {"+M FM 0\n", "set_mode: FM 0\nRPRT 0\n"},
    {"v\n", "VFOA\n"},
    {"+v\n", "get_vfo:\nVFO: VFOA\nRPRT 0\n"},
    {"s\n", "0\nNone\n"},
    {"+s\n", "get_split_vfo:\nSplit: 0\nTX VFO: None\nRPRT 0\n"},
    {",\\get_split_vfo\n", "get_split_vfo:,Split: 0,TX VFO: None,RPRT 0\n"},
    {"t\n", "0\n"},
    {"+t\n", "get_ptt:\nPTT: 0\nRPRT 0\n"},
    {"|\\get_ptt\n", "get_ptt:|PTT: 0|RPRT 0\n"},
    {"\\get_powerstat\n", "1\n"},
    {"\x88\n", "1\n"},
    {"|\\get_powerstat\n", "get_powerstat:|Power Status: 1|RPRT 0\n"},
    {";\\get_powerstat\n", "get_powerstat:;Power Status: 1;RPRT 0\n"},
    {";\\dump_state\n", "dump_state:;1\n...\nRPRT 0\n", TCompare::kFrame},
    // The squelch: the dummy's opens and closes at random.
    {"\\get_dcd\n", "0\n", TCompare::kShape},
    {"\x8b\n", "0\n", TCompare::kShape},
    {"+\\get_dcd\n", "get_dcd:\nDCD: 0\nRPRT 0\n", TCompare::kShape},
    {",\x8b\n", "get_dcd:,DCD: 0,RPRT 0\n", TCompare::kShape},
    // Lines ended by a bare carriage return.
    {"f\r", "137620000\n"},
    {"F 137620000\rv\r", "RPRT 0\nVFOA\n"},
    {"+f\r", "get_freq:\nFrequency: 137620000\nRPRT 0\n"},
    {"f\r\nv\n", "137620000\nVFOA\n"},
    // Several commands on a line, each in its own form.
    {"F 137620000 f\n", "RPRT 0\n137620000\n"},
    {"+F 137620000 f\n", "set_freq: 137620000\nRPRT 0\n137620000\n"},
    {"f ;v\n", "137620000\nget_vfo:;VFO: VFOA;RPRT 0\n"},
    {"v s t \\get_powerstat\n", "VFOA\n0\nNone\n0\n1\n"},
    {"\\chk_vfo\n", "0\n"},
    {"\xf0\n", "0\n"},
    // Last: once told VFOA, the dummy names its VFO "Main".
    {"V VFOA\n", "RPRT 0\n"},
    {";V VFOA\n", "set_vfo: VFOA;RPRT 0\n"},
};

class RigctldTest : public testing::Test {
 protected:
  TTestChannels channels;
  remote::TServer panel{channels, 25000};
  Rigctld rigctld;
};

TEST_F(RigctldTest, AnswersAsRigctldDoes) {
  panel.Listen({QHostAddress::LocalHost, 0});
  ASSERT_TRUE(rigctld.Port()) << "rigctld (Debian package libhamlib-utils) did not start";
  const std::string version = RigctldVersion();
  RecordProperty("rigctld", version);
  TConnection toPanel(panel.Port());
  TConnection toRigctld(*rigctld.Port());
  for (const TRow& row : kRows) {
    SCOPED_TRACE(testing::PrintToString(row.sent));
    const std::string ours = toPanel.Ask(row.sent);
    const std::string theirs = toRigctld.Ask(row.sent);
    EXPECT_EQ(Shape(ours, row.compare), Shape(row.panel, row.compare));
    if (row.compare != TCompare::kFrame) {
      EXPECT_EQ(ours, row.panel);
    }
    const std::string expected = KnownDifference(version, row.sent).value_or(ours);
    EXPECT_EQ(Shape(theirs, row.compare), Shape(expected, row.compare))
        << "rigctld " << version << ": " << theirs;
  }
  EXPECT_EQ(channels.CurrentChannel(), 4);
}

}  // namespace
