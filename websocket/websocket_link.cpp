#include "websocket/websocket_link.h"

#include <QNetworkInterface>
#include <algorithm>

#include "net/links.h"

namespace {

constexpr int kClockMs = 250;  // how often the game hears the time: heartbeats go every 2 s, silence counts from 10 s

// A close frame carries at most 123 bytes of reason; a cut never splits a character.
QString closeReason(const std::string& reason) {
  std::size_t length = std::min<std::size_t>(reason.size(), 123);
  while (length > 0 && length < reason.size() && (static_cast<unsigned char>(reason[length]) & 0xC0) == 0x80) --length;
  return QString::fromUtf8(reason.data(), static_cast<qsizetype>(length));
}

// The frame limit of every connection of the game, also on the frames the socket puts together: a longer
// one closes the connection; one over the message limit within it is refused by the session with the reason.
void limitIncoming(QWebSocket& socket) {
  socket.setMaxAllowedIncomingMessageSize(net::kMostFrameBytes);
  socket.setMaxAllowedIncomingFrameSize(net::kMostFrameBytes);
}

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

WebSocketLink::WebSocketLink() {
  clock_.start();
  heartbeat_.setInterval(kClockMs);
  connect(&heartbeat_, &QTimer::timeout, this, [this] { report([](net::LinkEvents&) {}); });
  heartbeat_.start();
}

void WebSocketLink::report(const std::function<void(net::LinkEvents&)>& report) {
  if (game == nullptr) return;
  game->timePassed(clock_.elapsed());
  // The time may have ended the game's use for this link.
  if (game == nullptr) return;
  report(*game);
  if (changed) changed();
}

// ---- the host ----

WebSocketHostLink::WebSocketHostLink() : server_(QStringLiteral("Disk Battle"), QWebSocketServer::NonSecureMode) {
  connect(&server_, &QWebSocketServer::newConnection, this, [this] { admit(); });
}

WebSocketHostLink::~WebSocketHostLink() {
  server_.close();
  for (auto& [id, socket] : sockets_) {
    socket->disconnect(this);
    // What the game sent last (its bye) goes out before the connection is cut.
    socket->flush();
    socket->abort();
    delete socket;
  }
}

bool WebSocketHostLink::listen(const QHostAddress& address, quint16 port, std::string& error) {
  if (server_.listen(address, port)) return true;
  error = utf8(server_.errorString());
  return false;
}

std::vector<std::string> WebSocketHostLink::addresses() const {
  std::vector<std::string> own, loopback;
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    // Link-local addresses need the interface named as well: no one types those.
    if (address.isLinkLocal()) continue;
    const QString host =
        address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + address.toString() + "]" : address.toString();
    const std::string url = "ws://" + utf8(host) + ":" + std::to_string(port());
    (address.isLoopback() ? loopback : own).push_back(url);
  }
  own.insert(own.end(), loopback.begin(), loopback.end());
  return own;
}

void WebSocketHostLink::admit() {
  while (QWebSocket* socket = server_.nextPendingConnection()) {
    const net::ConnectionId id = ++lastConnection_;
    sockets_[id] = socket;
    limitIncoming(*socket);
    connect(socket, &QWebSocket::textMessageReceived, this, [this, id](const QString& message) {
      const std::string frame = utf8(message);
      report([id, &frame](net::LinkEvents& game) { game.received(id, frame); });
    });
    // The messages are text; the checks refuse what a binary frame holds.
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, id](const QByteArray& message) {
      const std::string frame = message.toStdString();
      report([id, &frame](net::LinkEvents& game) { game.received(id, frame); });
    });
    // Reported from the event loop, never from inside a close the game asked for.
    connect(
        socket, &QWebSocket::disconnected, this,
        [this, id] {
          const auto found = sockets_.find(id);
          if (found == sockets_.end()) return;
          found->second->deleteLater();
          sockets_.erase(found);
          report([id](net::LinkEvents& game) { game.disconnected(id); });
        },
        Qt::QueuedConnection);
    report([id](net::LinkEvents& game) { game.connected(id); });
  }
}

void WebSocketHostLink::send(net::ConnectionId connection, const std::string& frame) {
  const auto found = sockets_.find(connection);
  if (found != sockets_.end()) found->second->sendTextMessage(QString::fromUtf8(frame.data(), qsizetype(frame.size())));
}

void WebSocketHostLink::close(net::ConnectionId connection, const std::string& reason) {
  const auto found = sockets_.find(connection);
  if (found != sockets_.end()) found->second->close(QWebSocketProtocol::CloseCodePolicyViolated, closeReason(reason));
}

// ---- the guest ----

WebSocketGuestLink::WebSocketGuestLink(const QUrl& url) : url_(url) { open(); }

WebSocketGuestLink::~WebSocketGuestLink() {
  drop();
  // The game drops its link from the event loop, never from inside the socket's own signal.
  socket_.reset();
}

void WebSocketGuestLink::open() {
  socket_ = std::make_unique<QWebSocket>();
  opened_ = false;
  failed_ = false;
  QWebSocket* socket = socket_.get();
  limitIncoming(*socket);
  connect(socket, &QWebSocket::connected, this, [this] {
    opened_ = true;
    report([](net::LinkEvents& game) { game.connected(0); });
  });
  connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& message) {
    const std::string frame = utf8(message);
    report([&frame](net::LinkEvents& game) { game.received(0, frame); });
  });
  connect(socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& message) {
    const std::string frame = message.toStdString();
    report([&frame](net::LinkEvents& game) { game.received(0, frame); });
  });
  // Reported from the event loop, never from inside a close the game asked
  // for; not at all once the socket is no longer the link's.
  connect(
      socket, &QWebSocket::disconnected, this,
      [this, socket] {
        if (socket != socket_.get()) return;
        if (opened_) {
          report([](net::LinkEvents& game) { game.disconnected(0); });
        } else if (!failed_) {
          failed_ = true;
          const std::string reason = utf8(socket->errorString());
          report([&reason](net::LinkEvents& game) { game.failed(reason); });
        }
      },
      Qt::QueuedConnection);
  connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
          [this, socket](QAbstractSocket::SocketError) {
            if (opened_ || failed_) return;
            failed_ = true;
            const std::string reason = utf8(socket->errorString());
            report([&reason](net::LinkEvents& game) { game.failed(reason); });
          });
  socket->open(url_);
}

void WebSocketGuestLink::drop() {
  socket_->disconnect(this);
  // What the game sent last (its bye) goes out before the connection is cut.
  socket_->flush();
  socket_->abort();
}

void WebSocketGuestLink::reconnect() {
  drop();
  // The game may ask from inside one of the socket's own signals: it goes once they are done.
  socket_.release()->deleteLater();
  open();
}

void WebSocketGuestLink::send(net::ConnectionId /*connection*/, const std::string& frame) {
  socket_->sendTextMessage(QString::fromUtf8(frame.data(), qsizetype(frame.size())));
}

void WebSocketGuestLink::close(net::ConnectionId /*connection*/, const std::string& reason) {
  socket_->close(QWebSocketProtocol::CloseCodeNormal, closeReason(reason));
}

std::optional<QUrl> joinAddress(const QString& typed) {
  const std::optional<net::GameAddress> address = net::readGameAddress(typed.toStdString());
  if (!address) return std::nullopt;
  const QUrl url(QString::fromStdString(address->server), QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != QStringLiteral("ws") && url.scheme() != QStringLiteral("wss")) ||
      url.host().isEmpty()) {
    return std::nullopt;
  }
  return url;
}

std::string linkedJoinCode(const QString& typed) {
  const std::optional<net::GameAddress> address = net::readGameAddress(typed.trimmed().toStdString());
  return address ? address->join : "";
}
