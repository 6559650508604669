// Remote control of a running panel: Hamlib's own client and raw protocol lines choose
// channels exactly as clicks do, and no client can hold the panel up.
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QLabel>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QWheelEvent>
#include <functional>

#include "knob/Knob.h"
#include "remote/Protocol.h"
#include "remote/Server.h"
#include "tests/app/PanelFixture.h"
#include "tests/app/RemoteClient.h"
#include "tests/support/TestPty.h"
#include "tests/support/posix/LoopbackClient.h"
#include "ui/RadioGroup.h"

namespace {

using Lamps = std::vector<QString>;

// A panel whose remote control listens on a free loopback port, past its first command.
class RemoteTest : public PanelTest {
 public:
  TForm1& StartListening(const std::string& extraSettings = "") {
    StoreRemote("Listen=127.0.0.1:0\n" + extraSettings);
    TForm1& panel = Start();
    EXPECT_EQ(receiver.Read(2), "F3");
    EXPECT_NE(panel.RemoteServer, nullptr);
    return panel;
  }
  quint16 Port() const { return form->RemoteServer->Port(); }
  // Nothing was written since the last read: a click on the current channel of the first
  // bank writes at once, and its command arrives first.
  void ExpectLineQuietThenClickWrites() {
    const std::int32_t channel = form->ChannelIndex;
    Click(form->FBt[channel]);
    const std::string command = "F" + std::to_string(channel);
    EXPECT_EQ(receiver.Read(4), command + command);
  }
};

TEST_F(RemoteTest, HamlibsClientSetsAndReadsTheChannel) {
  TForm1& panel = StartListening();
  const struct {
    QStringList commands;
    const char* printed;
    const char* written;  // what the receiver got
  } cases[] = {
      {{"F", "137620000", "f"}, "137620000\n", "F4F4"},  // as a click on F4
      {{"f"}, "137620000\n", ""},
      {{"F", "137621500"}, "", ""},  // a Doppler step stays on the channel: nothing written
      {{"F", "137912500", "f"}, "137912500\n", "F5F5"},
      {{"m"}, "FM\n0\n", ""},
      {{"M", "FM", "0"}, "", ""},
      {{"v"}, "VFOA\n", ""},
      {{"V", "VFOA"}, "", ""},
      {{"s"}, "0\nNone\n", ""},  // no split, no VFO to transmit on
      {{"t"}, "0\n", ""},
      {{"F", "137100000", "v", "f", "m"}, "VFOA\n137100000\nFM\n0\n", "F1F1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commands.join(' ').toStdString());
    const TClientRun run = RunRigctl(Port(), c.commands);
    EXPECT_EQ(run.out, c.printed);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(receiver.Read(std::string_view(c.written).size()), c.written);
  }
  EXPECT_EQ(RedLamps(), Lamps{"F1S"});
  EXPECT_EQ(panel.FrekvL->text(), "137,10 MHz");
  EXPECT_EQ(panel.Knob1->Position(), 1);
  EXPECT_EQ(panel.RemoteServer->ClientCount(), 0) << "every client quit";
  ExpectLineQuietThenClickWrites();
  EXPECT_EQ(Reports(), std::vector<std::string>{});
}

TEST_F(RemoteTest, HamlibsClientIsToldOfAFrequencyNoChannelHas) {
  StartListening();
  const TClientRun run = RunRigctl(Port(), {"F", "145000000"});
  // rigctl reports a failed command on its standard output and goes on.
  EXPECT_TRUE(run.out.ends_with("Invalid parameter\n\n")) << run.out;
  ExpectLineQuietThenClickWrites();
}

TEST_F(RemoteTest, RawLinesAnswerLineByLineOnOneConnection) {
  TForm1& panel = StartListening();
  TRemoteClient client(Port());
  const struct {
    std::string line;
    std::string answer;
  } exchange[] = {
      {"\n", ""},
      {"\r\n", ""},
      {"f\r\n", "137500000\n"},
      {"Z\n", "RPRT -11\n"},
      {"F abc\n", "RPRT -1\n"},
      {"F 145000000\n", "RPRT -1\n"},
      {std::string("\x00\x01\xfe\xff\n", 5), "RPRT -11\n"},
      {"f\r", "137500000\n"},  // a bare carriage return ends a line too
      {";\\get_dcd\r", "get_dcd:;DCD: 0;RPRT 0\n"},
      {"F 137700000\r\n", "RPRT 0\n"},
      {"F 137700000\n", "RPRT 0\n"},
      {"\\get_freq\n", "137700000\n"},
      {"+F 137700000 f\n", "set_freq: 137700000\nRPRT 0\n137700000\n"},
      {"f\nv\nm\n", "137700000\nVFOA\nFM\n0\n"},
  };
  // A line without an answer is checked by the next line's answer arriving first.
  for (const auto& e : exchange) {
    SCOPED_TRACE(testing::PrintToString(e.line));
    EXPECT_EQ(client.Ask(e.line, e.answer.size()), e.answer);
  }
  EXPECT_EQ(receiver.Read(4), "F7F7") << "the repeated frequency wrote nothing";
  EXPECT_EQ(panel.ChannelIndex, 7);
  ExpectLineQuietThenClickWrites();
  EXPECT_EQ(client.Ask("q\n", 7), "RPRT 0\n");
  EXPECT_TRUE(client.WaitClosed());
}

// A tracker reads back after every set and compares the answer with what it asked for. Each
// way a user tunes the panel ends the read-back of the frequency asked for.
TEST_F(RemoteTest, TheFrequencyReadBackIsTheOneAskedForUntilThePanelIsTunedAnotherWay) {
  TTestPty second;
  MapPort("COM2", second.Path());
  TForm1& panel = StartListening();
  TRemoteClient client(Port());
  const auto ports = panel.PortyRG->findChildren<QAbstractButton*>();
  const auto turnDial = [&](int notch) {
    const QPointF centre = QRectF(panel.Knob1->rect()).center();
    QWheelEvent event(centre, panel.Knob1->mapToGlobal(centre), QPoint(), QPoint(0, notch),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(panel.Knob1, &event);
  };
  const struct {
    const char* way;
    std::function<void()> tune;
    const char* written;
    const char* readBack;  // what f answers afterwards: the channel's frequency
  } ways[] = {
      {"a click on the channel the request chose", [&] { Click(panel.FBt[4]); }, "F4F4",
       "137620000\n"},
      {"an arrow key on the dial",
       [&] {
         panel.Knob1->setFocus();
         QTest::keyClick(panel.Knob1, Qt::Key_Down);
       },
       "F3", "137500000\n"},
      {"a notch of the dial", [&] { turnDial(120); }, "F5", "137912500\n"},
      {"a step button", [&] { Click(panel.UpBt); }, "F5F5", "137912500\n"},
      {"Enter on a channel button",
       [&] {
         panel.FBt[7]->setFocus(Qt::TabFocusReason);
         QTest::keyClick(panel.FBt[7], Qt::Key_Return);
       },
       "F7F7", "137700000\n"},
      {"a port change", [&] { Click(ports[1]); }, "", "137620000\n"},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    const std::string selection = panel.ChannelIndex == 4 ? "" : "F4F4";
    EXPECT_EQ(client.Ask("F 137618841\n", 7), "RPRT 0\n");
    EXPECT_EQ(receiver.Read(selection.size()), selection);
    EXPECT_EQ(client.Ask("f\n", 10), "137618841\n");
    EXPECT_EQ(client.Ask("F 137619500\n", 7), "RPRT 0\n") << "the same channel";
    EXPECT_EQ(client.Ask("f\n", 10), "137619500\n");
    way.tune();
    EXPECT_EQ(receiver.Read(std::string_view(way.written).size()), way.written);
    EXPECT_EQ(client.Ask("f\n", 10), way.readBack);
  }
  EXPECT_EQ(panel.ComPort.Port(), comms::COM2);
  Click(panel.FBt[2]);
  EXPECT_EQ(second.Read(4), "F2F2") << "nothing else was written";
  EXPECT_EQ(receiver.Read(1, std::chrono::milliseconds(0)), "");
}

// The read-back is the radio's: a tracker that reconnects reads what it set before.
TEST_F(RemoteTest, TheFrequencyReadBackOutlivesItsClient) {
  StartListening();
  {
    TRemoteClient first(Port());
    EXPECT_EQ(first.Ask("F 137618841\nq\n", 14), "RPRT 0\nRPRT 0\n");
    EXPECT_TRUE(first.WaitClosed());
  }
  EXPECT_EQ(receiver.Read(4), "F4F4");
  TRemoteClient next(Port());
  EXPECT_EQ(next.Ask("f\n", 10), "137618841\n");
  const TClientRun run = RunRigctl(Port(), {"f"});
  EXPECT_EQ(run.out, "137618841\n");
  ExpectLineQuietThenClickWrites();
}

// gpredict's bytes at the start and the end of a pass, and the extended form.
TEST_F(RemoteTest, PassSignalsAreAnsweredAndWriteNothing) {
  StartListening();
  TRemoteClient client(Port());
  EXPECT_EQ(client.Ask("AOS\n", 7), "RPRT 0\n");
  EXPECT_EQ(client.Ask("LOS\n", 7), "RPRT 0\n");
  EXPECT_EQ(client.Ask(";AOS\n", 12), "AOS:;RPRT 0\n");
  EXPECT_EQ(client.Ask("+LOS\r\n", 12), "LOS:\nRPRT 0\n");
  ExpectLineQuietThenClickWrites();
}

TEST_F(RemoteTest, AnOverlongLineClosesOnlyItsClient) {
  StartListening();
  TRemoteClient other(Port());
  ASSERT_TRUE(other.WaitConnected());
  for (const std::string& line : {std::string(1 << 20, 'f'), std::string(1 << 20, 'F') + "\n",
                                  "F " + std::string(remote::kMaxLineBytes, '1') + "\n"}) {
    SCOPED_TRACE(line.size());
    TRemoteClient flooding(Port());
    flooding.Send(line);
    EXPECT_TRUE(flooding.WaitClosed());
    EXPECT_EQ(flooding.Pending(), "") << "closed without an answer";
    EXPECT_EQ(other.Ask("f\n", 10), "137500000\n");
  }
  TRemoteClient longest(Port());
  EXPECT_EQ(longest.Ask("F " + std::string(remote::kMaxLineBytes - 12, ' ') + "137620000\n", 7),
            "RPRT 0\n")
      << "a line of the longest length is served";
  EXPECT_EQ(receiver.Read(4), "F4F4");
  ExpectLineQuietThenClickWrites();
}

TEST_F(RemoteTest, ClientsBeyondTheLimitAreRefusedAndTheOthersServed) {
  StartListening();
  std::vector<std::unique_ptr<TRemoteClient>> clients;
  for (int i = 0; i < 100; ++i) clients.push_back(std::make_unique<TRemoteClient>(Port()));
  std::vector<TRemoteClient*> served;
  for (auto& client : clients) {
    // Each client learns where it stands: it is answered, or refused and closed.
    client->Send("f\n");
    const std::string answer = client->Receive(8);
    if (answer == "RPRT -9\n") {
      EXPECT_TRUE(client->WaitClosed());
    } else {
      EXPECT_EQ(answer + client->Receive(2), "137500000\n");
      served.push_back(client.get());
    }
  }
  EXPECT_EQ(served.size(), static_cast<std::size_t>(remote::kMaxClients));
  ExpectLineQuietThenClickWrites();

  served.front()->Send("q\n");
  EXPECT_TRUE(served.front()->WaitClosed());
  TRemoteClient next(Port());
  EXPECT_EQ(next.Ask("F 137800000\n", 7), "RPRT 0\n") << "a freed place is taken again";
  EXPECT_EQ(receiver.Read(4), "F8F8");
}

TEST_F(RemoteTest, AClientThatNeverReadsStallsOnlyItselfAndLosesNothing) {
  StartListening();
  TRemoteClient other(Port());
  other.Send("\\dump_state\n");
  ASSERT_TRUE(ServeUntil([&] { return other.Pending().ends_with("done\n"); }));
  const std::string state = other.Receive(other.Pending().size());

  // Far more answers than the system's buffers hold between the two ends.
  constexpr std::size_t kRequests = 8 * 1024;
  // A small receive buffer, never read: it fills quickly.
  const int stalled = ConnectToLoopback(Port(), 4096);
  ASSERT_GE(stalled, 0);
  std::string requests;
  for (std::size_t i = 0; i < kRequests; ++i) requests += "\\dump_state\n";
  std::size_t sent = 0;
  ASSERT_TRUE(ServeUntil(
      [&] {
        const ssize_t n = ::send(stalled, requests.data() + sent, requests.size() - sent,
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) sent += static_cast<std::size_t>(n);
        return sent == requests.size();
      },
      std::chrono::seconds(20)));

  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(other.Ask("f\n", 10), "137500000\n");
    ExpectLineQuietThenClickWrites();
  }
  EXPECT_EQ(form->RemoteServer->ClientCount(), 2);

  // Once it reads, it gets every answer, whole and in order.
  QSocketNotifier readable(stalled, QSocketNotifier::Read);
  std::string answers;
  ASSERT_TRUE(ServeUntil(
      [&] {
        char buffer[65536];
        const ssize_t n = ::recv(stalled, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) answers.append(buffer, static_cast<std::size_t>(n));
        return answers.size() >= kRequests * state.size();
      },
      std::chrono::seconds(30)));
  std::string expected;
  for (std::size_t i = 0; i < kRequests; ++i) expected += state;
  EXPECT_TRUE(answers == expected) << answers.size() << " bytes instead of " << expected.size();
  ::close(stalled);
}

TEST_F(RemoteTest, SettingsSwitchItOnAndAnAddressItCannotHaveIsReportedOnce) {
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  const std::string taken = "127.0.0.1:" + std::to_string(holder.serverPort());
  const struct {
    std::string settings;
    std::vector<std::string> reports;
    bool listening;
  } cases[] = {
      {"", {}, false},
      {"Listen=\n", {}, false},
      {"Tolerance=1000\n", {}, false},
      {"Listen=127.0.0.1:0\n", {}, true},
      {"Listen=" + taken + "\n",
       {"Remote control cannot listen on " + taken + ": The bound address is already in use."},
       false},
      {"Listen=somewhere\n",
       {"Remote control: \"somewhere\" is not an address and port to listen on."},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    StoreRemote(c.settings);
    reports.Clear();
    TForm1& panel = Start();
    EXPECT_EQ(receiver.Read(2), "F3") << "start-up goes on as ever";
    EXPECT_EQ(Reports(), c.reports);
    EXPECT_EQ(panel.RemoteServer != nullptr, c.listening);
    ExpectLineQuietThenClickWrites();
    Stop();
  }
}

TEST_F(RemoteTest, ToleranceIsASetting) {
  const struct {
    const char* settings;
    const char* farthest;  // the farthest frequency above F4 that still selects it
    const char* beyond;
  } cases[] = {
      {"", "F 137645000\n", "F 137645001\n"},
      {"Tolerance=5000\n", "F 137625000\n", "F 137625001\n"},
      {"Tolerance=0\n", "F 137620000\n", "F 137620001\n"},
      {"Tolerance=-5000\n", "F 137620000\n", "F 137620001\n"},
      {"Tolerance=wide\n", "F 137645000\n", "F 137645001\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    StartListening(c.settings);
    TRemoteClient client(Port());
    EXPECT_EQ(client.Ask(c.beyond, 8), "RPRT -1\n");
    EXPECT_EQ(client.Ask(c.farthest, 7), "RPRT 0\n");
    EXPECT_EQ(receiver.Read(4), "F4F4");
    Stop();
  }
}

TEST_F(RemoteTest, ChannelFrequenciesAreTheCaptionsOfTheShownBanks) {
  using remote::TChannelFrequencies;
  const TChannelFrequencies firstBank = {137200000, 137100000, 137400000, 137500000, 137620000,
                                         137912500, 137300000, 137700000, 137800000, 137850000};
  TChannelFrequencies bothBanks = firstBank;
  bothBanks.insert(bothBanks.end(),
                   {137150000, 137100000, std::nullopt, 138000000, 137350000, 137912500,
                    std::nullopt, std::nullopt, std::nullopt, 137000000});
  const struct {
    const char* labels;  // nullptr: no label file, one bank
    TChannelFrequencies frequencies;
  } cases[] = {
      {nullptr, firstBank},
      // m2 is missing, m8 empty; m3 has no decimals, m4 a decimal point, m6 and m7 are no
      // frequencies (m7 names a fraction of a Hz).
      {"[frekvence]\nm0=137,15\nm1=137,10\nm3=138\nm4=137.35\nm5=137,9125\nm6=abc\n"
       "m7=137,1234567\nm8=\nm9=137,0\n",
       bothBanks},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.labels ? c.labels : "one bank");
    if (c.labels) PutLabelFile(c.labels);
    EXPECT_EQ(Start().ChannelFrequencies(), c.frequencies);
    Stop();
  }
}

TEST_F(RemoteTest, FrequenciesSelectChannelsOfBothBanks) {
  PutLabelFile("[frekvence]\nm0=137,15\nm1=137,10\nm3=138\nm4=137.35\nm5=137,9125\nm9=137,0\n");
  TForm1& panel = StartListening();
  TRemoteClient client(Port());
  const struct {
    const char* line;
    const char* answer;
    const char* written;
    std::int32_t channel;
  } cases[] = {
      {"F 137150000\n", "RPRT 0\n", "M0M0", 10},
      {"F 137100000\n", "RPRT 0\n", "F1F1", 1},   // F1 and M1 share it: the lower channel
      {"F 138000000\n", "RPRT 0\n", "M3M3", 13},  // a label without decimals
      {"F 137912500\n", "RPRT 0\n", "F5F5", 5},
      {"F 137340000\n", "RPRT 0\n", "M4M4", 14},  // nearer to M4 than to F6
      {"F 137325000\n", "RPRT 0\n", "F6F6", 6},   // as near to both: the lower channel
      {"F 137020000\n", "RPRT 0\n", "M9M9", 19},
      {"F 136975000\n", "RPRT 0\n", "", 19},  // the edge of M9, already current
      {"F 136974999\n", "RPRT -1\n", "", 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(client.Ask(c.line, std::string_view(c.answer).size()), c.answer);
    EXPECT_EQ(receiver.Read(std::string_view(c.written).size()), c.written);
    EXPECT_EQ(panel.ChannelIndex, c.channel);
    EXPECT_EQ(panel.Knob1->Position(), c.channel);
  }
  EXPECT_EQ(RedLamps(), Lamps{"M9S"});
  EXPECT_EQ(panel.FrekvL->text(), "137,0 MHz");
  EXPECT_EQ(client.Ask("f\n", 10), "136975000\n") << "the frequency last asked for";
  Click(panel.MBt[2]);
  EXPECT_EQ(receiver.Read(4), "M2M2") << "nothing else was written";
  EXPECT_EQ(client.Ask("f\n", 9), "RPRT -11\n") << "M2 has no label, so no frequency";
}

TEST_F(RemoteTest, WithoutAReceiverItListensAndAFailedSelectionIsReportedAsAClicksIs) {
  MapPort("COM1", programDir + "/no-such-tty");
  StoreRemote("Listen=127.0.0.1:0\n");
  TForm1& panel = Start();
  EXPECT_EQ(Reports(), std::vector<std::string>{"Unable to open com port: 2."});
  ASSERT_NE(panel.RemoteServer, nullptr) << "a missing receiver does not keep it off";
  reports.Clear();

  TRemoteClient client(Port());
  EXPECT_EQ(client.Ask("F 137700000\n", 8), "RPRT -6\n");
  EXPECT_EQ(Reports(), std::vector<std::string>{"Operation failed: 9."});
  EXPECT_EQ(panel.ChannelIndex, 7) << "the index has moved, as after a click";
  EXPECT_EQ(panel.FrekvL->text(), "137,40") << "the display has not";
  EXPECT_EQ(client.Ask("m\n", 5), "FM\n0\n") << "the client is still served";
}

}  // namespace
