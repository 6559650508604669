// A tracker's set-frequency requests against a running panel over loopback. The panel runs
// on the main thread as the program does; the client on another thread measures, for each
// request, the round trip ("F ..." sent until "RPRT 0" read) and the time until the first
// byte of the receiver's command arrives on the line (the pseudo-terminal's master).
// Requests alternate between two channels so that each one writes, then repeat the
// current channel's frequency, which writes nothing. Prints medians and the 99th
// percentiles in microseconds.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Form1.h"
#include "core/MainThreadRequests.h"
#include "remote/Server.h"
#include "tests/support/TestPty.h"
#include "tests/support/posix/LoopbackClient.h"
#include "tests/support/posix/TempConfigHome.h"
#include "ui/ExceptionReport.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRequests = 2000;

struct TFigures {
  std::vector<double> roundTrip;
  std::vector<double> toLine;
  std::vector<double> repeatedRoundTrip;
};

double Micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// Waits until fd is readable; false after five seconds, so that a fault ends the run.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 5000) == 1;
}

// Reads exactly count bytes from fd.
bool ReadBytes(int fd, std::size_t count) {
  char buffer[64];
  while (count > 0) {
    if (!Readable(fd)) return false;
    const ssize_t n = ::read(fd, buffer, std::min(count, sizeof buffer));
    if (n <= 0) return false;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool Send(int fd, const std::string& line) {
  return ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
}

// One request; records its round trip and, when it selects another channel (a click's two
// commands of two bytes each), the time until the line had the first byte.
bool Request(int client, TTestPty& line, const std::string& request, bool writes,
             TFigures& figures) {
  static const std::string kOk = "RPRT 0\n";
  const auto start = Clock::now();
  if (!Send(client, request)) return false;
  std::string written;
  if (writes) {
    written = line.Read(1);
    if (written.empty()) return false;
    figures.toLine.push_back(Micros(Clock::now() - start));
  }
  if (!ReadBytes(client, kOk.size())) return false;
  (writes ? figures.roundTrip : figures.repeatedRoundTrip).push_back(Micros(Clock::now() - start));
  if (!writes) return true;
  if (written.size() < 4) written += line.Read(4 - written.size());
  return written.size() == 4;
}

bool Measure(quint16 port, TTestPty& line, TFigures& figures) {
  const int client = ConnectToLoopback(port);
  if (client < 0) return false;
  const std::string frequencies[] = {"F 137620000\n", "F 137700000\n"};
  bool ok = true;
  for (int i = 0; ok && i < kRequests; ++i) {
    ok = Request(client, line, frequencies[i % 2], true, figures) &&
         Request(client, line, frequencies[i % 2], false, figures);
  }
  ::close(client);
  return ok;
}

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

void Print(const char* what, const std::vector<double>& values) {
  std::printf("%-44s median %8.1f us   p99 %8.1f us   (%zu requests)\n", what,
              Percentile(values, 0.5), Percentile(values, 0.99), values.size());
}

}  // namespace

int main(int argc, char** argv) {
  TTestPty line;
  TTempConfigHome config;
  std::filesystem::create_directories(config.SettingsFolder());
  std::ofstream(config.SettingsFile())
      << "[Ports]\nCOM1=" << line.Path() << "\n[Remote]\nListen=127.0.0.1:0\n";
  TTempFolder programFolder("orvento-program");  // no channel-label file: one bank

  QApplication application(argc, argv);
  core::ServeMainThreadRequests(ui::ShowException);
  TForm1 panel(QString::fromStdString((programFolder.Path() / "Orvento").string()));
  if (!panel.RemoteServer || line.Read(2) != "F3") {
    std::fprintf(stderr, "the panel did not start with remote control and its receiver\n");
    return 1;
  }

  TFigures figures;
  bool measured = false;
  std::thread client([&] {
    measured = Measure(panel.RemoteServer->Port(), line, figures);
    QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
  });
  application.exec();
  client.join();
  if (!measured) {
    std::fprintf(stderr, "a request went unanswered\n");
    return 1;
  }
  Print("set frequency, other channel: round trip", figures.roundTrip);
  Print("set frequency, other channel: on the line", figures.toLine);
  Print("set frequency, same channel: round trip", figures.repeatedRoundTrip);
  return 0;
}
