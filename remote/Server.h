#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "remote/AllowList.h"
#include "remote/ChannelControl.h"
#include "remote/ListenAddress.h"
#include "remote/Protocol.h"

class QTcpServer;
class QTcpSocket;

namespace remote {

// Limits that keep any client from holding the panel up.
// A line longer than this closes its client: no command of the protocol comes near it.
inline constexpr std::size_t kMaxLineBytes = 1024;
// A client beyond these is told so and closed.
inline constexpr int kMaxClients = 4;
// A client that leaves this much of its answers unread is not served further until it reads.
inline constexpr qint64 kMaxUnreadAnswerBytes = 64 * 1024;
// Read at most this much of one client before the event loop serves the window again.
inline constexpr qint64 kReadChunkBytes = 16 * 1024;

// The rigctld protocol over TCP on the thread that creates it (the main thread), so that
// every command reaches the channels between two events of the window, never during one.
// Nothing here blocks: a client is served as its bytes arrive.
class TServer : public QObject {
  Q_OBJECT

 public:
  TServer(TChannelControl& channels, std::int64_t toleranceHz, QObject* parent = nullptr);
  ~TServer() override;

  // Starts listening; raises platform::Exception with the system's reason when it cannot.
  void Listen(const TListenAddress& address);
  // The port it listens on; useful when it was asked for any free port (0).
  quint16 Port() const;
  int ClientCount() const { return static_cast<int>(pending_.size()); }
  // Serves only the clients the list admits from now on, and closes those served that it no
  // longer admits; loopback clients alone until it is set. Another client is closed at once,
  // without an answer.
  void SetAllowList(TAllowList allowed);

  // Told of refused clients, one line at most once a second however many try; the line
  // counts those refused since the last one.
  std::function<void(const std::string& text)> OnRefused;

 private:
  void Accept();
  // Answers what the client sent, one chunk at a time.
  void Serve(QTcpSocket* client);
  // Answers the complete lines in pending and keeps the rest. False when the client is
  // closing or has not yet taken enough of its answers to be served further.
  bool AnswerLines(QTcpSocket* client, std::string& pending);
  void Forget(QTcpSocket* client);
  void ReportRefusal(const QHostAddress& client);

  TChannelControl& channels_;
  const std::int64_t toleranceHz_;
  // The radio's, shared by every client: a tracker that reconnects reads back what it set.
  TReadBack readBack_;
  QTcpServer* listener_;
  // Each served client's bytes after its last complete line.
  std::unordered_map<QTcpSocket*, std::string> pending_;
  TAllowList allowed_;
  // Since the last line about refused clients, and how many were refused since.
  QElapsedTimer sinceRefusalReport_;
  int refusedSinceReport_ = 0;
};

}  // namespace remote
