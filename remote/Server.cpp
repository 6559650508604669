#include "remote/Server.h"

#include <QTcpServer>
#include <QTcpSocket>

#include "platform/Exception.h"
#include "remote/Protocol.h"

namespace remote {
namespace {

// Hamlib's "command rejected": what a client beyond the limit reads before the server closes.
constexpr const char* kRefusal = "RPRT -9\n";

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
    client->setParent(this);
    connect(client, &QTcpSocket::disconnected, this, [this, client] { Forget(client); });
    if (ClientCount() >= kMaxClients) {
      client->write(kRefusal);
      client->disconnectFromHost();
      continue;
    }
    pending_[client];
    // Qt then takes no more of a client than one chunk, and offers the rest once it is read.
    client->setReadBufferSize(kReadChunkBytes);
    connect(client, &QTcpSocket::readyRead, this, [this, client] { Serve(client); });
  }
}

void TServer::Serve(QTcpSocket* client) {
  std::string& pending = pending_[client];
  char chunk[kReadChunkBytes];
  const qint64 count = client->read(chunk, sizeof chunk);
  if (count <= 0) return;
  pending.append(chunk, static_cast<std::size_t>(count));

  std::size_t start = 0;
  for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
    if (end - start > kMaxLineBytes) {
      client->abort();
      return;
    }
    const TReply reply =
        Answer(std::string_view(pending).substr(start, end - start), channels_, toleranceHz_);
    client->write(reply.text.data(), static_cast<qint64>(reply.text.size()));
    if (reply.close) {
      client->disconnectFromHost();
      return;
    }
    if (client->bytesToWrite() > kMaxUnreadAnswerBytes) {
      client->abort();
      return;
    }
  }
  pending.erase(0, start);
  if (pending.size() > kMaxLineBytes) client->abort();
}

void TServer::Forget(QTcpSocket* client) {
  pending_.erase(client);
  client->deleteLater();
}

}  // namespace remote
