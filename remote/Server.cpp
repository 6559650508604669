#include "remote/Server.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <vector>

#include "platform/Exception.h"

namespace remote {
namespace {

// Clients end their lines with a line feed, a carriage return or both; the empty line
// between the two answers nothing.
constexpr std::string_view kLineEnds = "\n\r";
// However many clients are refused, no more than one line about them in this time.
constexpr qint64 kRefusalReportIntervalMs = 1000;

}  // namespace

TServer::TServer(TChannelControl& channels, std::int64_t toleranceHz, QObject* parent)
    : QObject(parent),
      channels_(channels),
      toleranceHz_(toleranceHz),
      listener_(new QTcpServer(this)) {
  connect(listener_, &QTcpServer::newConnection, this, &TServer::Accept);
}

TServer::~TServer() {
  // The clients go with this object; they must not call back into it on their way out.
  for (auto* client : findChildren<QTcpSocket*>()) client->disconnect(this);
}

void TServer::Listen(const TListenAddress& address) {
  if (!listener_->listen(address.host, address.port)) {
    throw platform::Exception(
        "Remote control cannot listen on " + address.host.toString().toStdString() + ":" +
        std::to_string(address.port) + ": " + listener_->errorString().toStdString());
  }
}

quint16 TServer::Port() const {
  return listener_->serverPort();
}

void TServer::Accept() {
  while (QTcpSocket* client = listener_->nextPendingConnection()) {
    if (!allowed_.Admits(client->peerAddress())) {
      ReportRefusal(client->peerAddress());
      client->abort();
      client->deleteLater();
      continue;
    }
    client->setParent(this);
    connect(client, &QTcpSocket::disconnected, this, [this, client] { Forget(client); });
    if (ClientCount() >= kMaxClients) {
      // Told why before it is closed.
      const std::string refusal = Report(kRejected);
      client->write(refusal.data(), static_cast<qint64>(refusal.size()));
      client->disconnectFromHost();
      continue;
    }
    pending_[client];
    // Qt then takes no more of a client than one chunk, and offers the rest once it is read.
    client->setReadBufferSize(kReadChunkBytes);
    connect(client, &QTcpSocket::readyRead, this, [this, client] { Serve(client); });
    connect(client, &QTcpSocket::bytesWritten, this, [this, client] { Serve(client); });
  }
}

void TServer::Serve(QTcpSocket* client) {
  if (client->state() != QAbstractSocket::ConnectedState) return;
  std::string& pending = pending_[client];
  if (!AnswerLines(client, pending)) return;
  char chunk[kReadChunkBytes];
  const qint64 count = client->read(chunk, sizeof chunk);
  if (count <= 0) return;
  pending.append(chunk, static_cast<std::size_t>(count));
  AnswerLines(client, pending);
}

bool TServer::AnswerLines(QTcpSocket* client, std::string& pending) {
  std::size_t start = 0;
  for (std::size_t end; (end = pending.find_first_of(kLineEnds, start)) != std::string::npos;
       start = end + 1) {
    // A client that leaves its answers unread gets no more until it takes them: the lines
    // it sends meanwhile wait in the system's buffers, and the connection stalls only
    // itself.
    if (client->bytesToWrite() > kMaxUnreadAnswerBytes) {
      pending.erase(0, start);
      return false;
    }
    if (end - start > kMaxLineBytes) {
      client->abort();
      return false;
    }
    const TReply reply = Answer(std::string_view(pending).substr(start, end - start), channels_,
                                toleranceHz_, readBack_);
    client->write(reply.text.data(), static_cast<qint64>(reply.text.size()));
    if (reply.close) {
      client->disconnectFromHost();
      return false;
    }
  }
  pending.erase(0, start);
  if (pending.size() > kMaxLineBytes) {
    client->abort();
    return false;
  }
  return true;
}

void TServer::SetAllowList(TAllowList allowed) {
  allowed_ = std::move(allowed);
  // Gathered first: closing a client forgets it.
  std::vector<QTcpSocket*> refused;
  for (const auto& [client, pending] : pending_) {
    if (!allowed_.Admits(client->peerAddress())) refused.push_back(client);
  }
  for (QTcpSocket* client : refused) client->abort();
}

void TServer::ReportRefusal(const QHostAddress& client) {
  ++refusedSinceReport_;
  if (sinceRefusalReport_.isValid() && sinceRefusalReport_.elapsed() < kRefusalReportIntervalMs) {
    return;
  }
  sinceRefusalReport_.start();
  std::string text =
      "Remote control refused a client at " + client.toString().toStdString() + ": not in Allow";
  if (refusedSinceReport_ > 1) {
    text += " (" + std::to_string(refusedSinceReport_) + " refused since the last report)";
  }
  refusedSinceReport_ = 0;
  if (OnRefused) OnRefused(text);
}

void TServer::Forget(QTcpSocket* client) {
  pending_.erase(client);
  client->deleteLater();
}

}  // namespace remote
