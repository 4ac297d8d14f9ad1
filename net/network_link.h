// The sockets under a network game, as a front end gives them: a link carries
// what the game sends, and hands the game (LinkEvents) what arrives, the
// connections made and lost, and the time passing. Nothing here opens a socket.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/net.h"

namespace net {

// What a link reports to the game it carries.
class LinkEvents {
 public:
  virtual void connected(ConnectionId connection) = 0;
  virtual void received(ConnectionId connection, std::string_view frame) = 0;
  virtual void disconnected(ConnectionId connection) = 0;
  // The time on a monotonic clock, in milliseconds; heartbeats and silence go by it.
  virtual void timePassed(std::int64_t nowMs) = 0;
  // The guest's connection could not be made.
  virtual void failed(const std::string& reason) = 0;

 protected:
  ~LinkEvents() = default;
};

class NetworkLink {
 public:
  virtual ~NetworkLink() = default;
  virtual void send(ConnectionId connection, const std::string& frame) = 0;
  // Closes the connection with `reason` in its close frame.
  virtual void close(ConnectionId connection, const std::string& reason) = 0;
  // A joiner's link drops what is left of its connection and connects again;
  // a host's listens on and does nothing.
  virtual void reconnect() {}
  LinkEvents* game = nullptr;  // set by the game the link carries, before anything arrives
};

}  // namespace net
