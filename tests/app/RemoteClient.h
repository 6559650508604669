#pragma once

#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <string>

#include "tests/support/ServeUntil.h"

// A client of the panel's remote control on the test's own thread: the panel serves it while
// the test waits for its answers.
class TRemoteClient {
 public:
  explicit TRemoteClient(quint16 port) {
    socket_.connectToHost(QHostAddress::LocalHost, port);
    QObject::connect(&socket_, &QTcpSocket::readyRead,
                     [this] { received_ += socket_.readAll().toStdString(); });
  }

  void Send(const std::string& bytes) {
    socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  // Serves until `count` bytes arrived in all (or the deadline passed); answers them and
  // forgets them.
  std::string Receive(std::size_t count) {
    ServeUntil([&] { return received_.size() >= count; });
    std::string answer = received_.substr(0, count);
    received_.erase(0, answer.size());
    return answer;
  }
  // Sends a line and answers what comes back for it, knowing its length.
  std::string Ask(const std::string& line, std::size_t answerLength) {
    Send(line);
    return Receive(answerLength);
  }
  bool WaitClosed() {
    return ServeUntil([&] { return socket_.state() == QAbstractSocket::UnconnectedState; });
  }
  bool WaitConnected() {
    return ServeUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; });
  }
  const std::string& Pending() const { return received_; }

 private:
  QTcpSocket socket_;
  std::string received_;
};

// What Hamlib's own network client printed and how it ended.
struct TClientRun {
  std::string out;
  std::string err;
  int exitCode = -1;
};

// Runs `rigctl -m 2` against the panel with the given commands, serving the panel while it
// runs.
inline TClientRun RunRigctl(quint16 port, const QStringList& commands) {
  QProcess rigctl;
  rigctl.start("rigctl",
               QStringList{"-m", "2", "-r", "127.0.0.1:" + QString::number(port)} + commands);
  ServeUntil([&] { return rigctl.state() == QProcess::NotRunning; }, std::chrono::seconds(20));
  return {rigctl.readAllStandardOutput().toStdString(), rigctl.readAllStandardError().toStdString(),
          rigctl.exitCode()};
}
