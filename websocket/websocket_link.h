// The sockets of a network game over Qt WebSockets: the host's server, which
// listens only while it lives, and the guest's connection. Both hand the game
// what arrives and the time passing, on the thread of Qt's event loop.
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/network_link.h"

class WebSocketLink : public QObject, public net::NetworkLink {
 public:
  // Called after each report to the game: the front end shows what it changed.
  std::function<void()> changed;

 protected:
  WebSocketLink();
  // Tells the game the time, then hands it `report`, then calls `changed`.
  void report(const std::function<void(net::LinkEvents&)>& report);

 private:
  QElapsedTimer clock_;
  QTimer heartbeat_;
};

class WebSocketHostLink : public WebSocketLink {
 public:
  WebSocketHostLink();
  ~WebSocketHostLink() override;
  // Listens on `port` (0: any free port) at `address`, every address of the
  // machine when the game hosts; false with `error` when it cannot.
  bool listen(const QHostAddress& address, quint16 port, std::string& error);
  quint16 port() const { return server_.serverPort(); }
  // Where the other player can join: ws://ADDRESS:PORT for each address of the machine, loopback last.
  std::vector<std::string> addresses() const;

  void send(net::ConnectionId connection, const std::string& frame) override;
  void close(net::ConnectionId connection, const std::string& reason) override;

 private:
  void admit();

  QWebSocketServer server_;
  std::map<net::ConnectionId, QWebSocket*> sockets_;
  net::ConnectionId lastConnection_ = 0;
};

class WebSocketGuestLink : public WebSocketLink {
 public:
  // Connects to the host at `url` (ws://HOST:PORT).
  explicit WebSocketGuestLink(const QUrl& url);
  ~WebSocketGuestLink() override;

  void send(net::ConnectionId connection, const std::string& frame) override;
  void close(net::ConnectionId connection, const std::string& reason) override;
  void reconnect() override;

 private:
  // Opens a connection of its own, whose events are reported while it is the link's.
  void open();
  void drop();

  QUrl url_;
  std::unique_ptr<QWebSocket> socket_;
  bool opened_ = false;  // the connection was made
  bool failed_ = false;  // the failure to make it was reported
};

// The WebSocket of the address as the player typed it (net::readGameAddress),
// when it is one to join.
std::optional<QUrl> joinAddress(const QString& typed);
// The join code a typed link names (…#join=CODE), in normal form, or empty.
std::string linkedJoinCode(const QString& typed);
