// One end of a network game as a player plays it, under every front end: the
// host's over a HostSession, or a guest's over a GuestSession that joins,
// creates or watches a game and wins a dropped connection back. It says what
// the player is told and when the computer's side is due; the front end
// carries the frames (net::NetworkLink), hands it the time and shows what it
// says.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/net.h"
#include "net/network_link.h"
#include "play/rejoining.h"

namespace play {

// What the game asks of its front end. Calls come inside the game's own calls.
class PlayerEvents {
 public:
  // The guest's frames go on connection 0.
  virtual void send(net::ConnectionId connection, const std::string& frame) = 0;
  virtual void close(net::ConnectionId connection, const std::string& reason) = 0;
  // The guest drops what is left of its connection and connects again.
  virtual void reconnect() {}
  // The message line now reads `message`: the news of the moment, with whose turn it is.
  virtual void show(const std::string& /*message*/) {}
  // One piece of news as it comes (who joined or left, a rejoin, the watchers), for a log of the game.
  virtual void told(const std::string& /*news*/) {}
  // Whether the message line tells of a change of how many watch; a front end that shows them apart says no.
  virtual bool watchersInMessage() const { return true; }
  // The players' names or seats changed.
  virtual void seatsChanged() {}
  // Play stops until the connection or the other player is back, or a welcome
  // brings the whole match anew: a disk chosen and the computer's search go.
  virtual void interrupted() {}
  // The server created the game: its code, in normal form.
  virtual void created(const std::string& /*code*/) {}
  virtual void fired(int /*disk*/) {}
  virtual void rested() {}
  // Match `number` ended: its record, to append to the history file (the host's record on both ends).
  virtual void matchEnded(int /*number*/, const std::string& /*record*/, std::uint64_t /*hash*/) {}
  // The game is over, with what the player is told; the front end drops the
  // game once the call this came in has returned, and nothing more arrives.
  virtual void ended(const std::string& /*message*/) {}

 protected:
  ~PlayerEvents() = default;
};

// The host's session, reached only through these calls: a front end that
// never hosts (the page) never makes the host's constructor, and so links no
// host's code.
class HostSide {
 public:
  virtual ~HostSide() = default;
  virtual void connected(net::ConnectionId connection) = 0;
  virtual void received(net::ConnectionId connection, std::string_view frame) = 0;
  virtual void disconnected(net::ConnectionId connection) = 0;
  virtual void timePassed(std::int64_t nowMs) = 0;
  virtual bool holding() const = 0;
  virtual bool canShoot() const = 0;
  virtual bool shoot(int disk, int X, int Y) = 0;
  virtual bool tick() = 0;
  virtual void leave(const std::string& reason) = 0;
  virtual void hold(net::Held held) = 0;
  virtual const net::HostSession& session() const = 0;
};

class NetworkPlayer final : public net::LinkEvents, private net::HostEvents, private net::GuestEvents {
 public:
  // Hosts side 0; the first match starts when the guest joins.
  NetworkPlayer(Match& match, net::HostOptions options, PlayerEvents& events);
  // Joins, creates, watches or (with a seat's secret) takes back a seat at
  // `nowMs` on the front end's clock; `random` gives numbers in [0, 1) for the
  // rejoining's waits.
  NetworkPlayer(Match& match, net::GuestOptions options, PlayerEvents& events, std::int64_t nowMs,
                std::function<double()> random);
  ~NetworkPlayer();
  NetworkPlayer(const NetworkPlayer&) = delete;
  NetworkPlayer& operator=(const NetworkPlayer&) = delete;

  // ---- what the link reports ----
  void connected(net::ConnectionId connection) override;
  void received(net::ConnectionId connection, std::string_view frame) override;
  void disconnected(net::ConnectionId connection) override;
  // The guest's connection closed, with the reason its close gave (empty: none).
  void closed(const std::string& reason);
  void timePassed(std::int64_t nowMs) override;
  void failed(const std::string& reason) override;

  // ---- what the player does ----
  // Nothing moves: the other seat is empty, the guest is not (yet, or again) admitted, or the game is over.
  bool holding() const;
  // Whether this end's side may shoot now: its turn, at rest, connected.
  bool mayShoot() const;
  // Whether the person at this end may shoot now, and whether the computer that plays its side is due.
  bool personMayShoot() const;
  bool computersTurn() const;
  // Fires, or sends, this side's shot; false when it is not this side's to make now.
  bool shoot(int disk, int X, int Y);
  // One tick of the match. Returns whether the disks came to rest.
  bool tick();
  // The player leaves: the other end is told and the connection closed. Nothing more is reported.
  void leave(const std::string& reason);
  // What holds this player's view still (a pause, the options): the other player is told.
  void hold(net::Held held);

  // ---- what the front end shows ----
  bool hosting() const { return host_ != nullptr; }
  bool over() const { return over_; }
  // The side this end plays (a watcher's: -1).
  int side() const;
  bool rejoining() const { return rejoining_.down(); }
  // Whether this end holds a seat: welcomed into it, or the creator once the server gave its code.
  bool seated() const;
  // The name this end's player gave.
  const std::string& ownName() const { return ownName_; }
  // The display name of `side`: the computer's, or the name its player gave.
  std::string nameOf(int side) const;
  // The join code as a person reads it out: "abcde-fghjk"; empty until a created game has one, and for a watcher.
  std::string shownCode() const;
  // A created game's join and watch links on the page of `page`, once the server gave the codes; else empty.
  std::string joinLink(const std::string& page) const;
  std::string watchLink(const std::string& page) const;
  const net::HostSession* host() const { return host_ ? &host_->session() : nullptr; }
  const net::GuestSession* guest() const { return guest_.get(); }

 private:
  void end(const std::string& message);
  // The guest's connection is gone: the game ends before the first welcome and is won back after it.
  void connectionLost(const std::string& reason);
  void noteFailure(const std::string& reason);
  void tell(const std::string& news);
  // Shows the news, and whose turn it is when the disks rest.
  void showNews();
  void showTurn();

  // net::HostEvents and net::GuestEvents
  void send(net::ConnectionId connection, const std::string& frame) override;
  void close(net::ConnectionId connection, const std::string& reason) override;
  void send(const std::string& frame) override { send(0, frame); }
  void close(const std::string& reason) override { close(0, reason); }
  void joined(const std::string& name, bool again) override;
  void left(const std::string& reason) override;
  void refused(const std::string& reason) override;
  void created(const std::string& code) override;
  void welcomed(const std::string& otherName) override;
  void ended(const std::string& reason) override;
  void fired(int disk) override;
  void rested() override;
  void watchersChanged(int watchers) override;
  void otherHeld(net::Held held) override;
  void matchEnded(int number, const std::string& record, std::uint64_t hash) override;

  Match& match_;
  PlayerEvents& events_;
  std::unique_ptr<HostSide> host_;
  std::unique_ptr<net::GuestSession> guest_;
  std::string ownName_;
  bool creating_ = false;  // a game this end created on a server
  bool over_ = false;
  bool opened_ = false;        // a connection was made
  bool everWelcomed_ = false;  // or holds a seat it takes back with its secret
  bool noticing_ = false;      // inside a call that may tell the guest's session its connection is gone
  std::string whoLeft_;        // the player whose seat of a served game emptied after it was taken
  std::string watchedNames_;   // a watcher's players, as last told
  std::int64_t now_ = 0;
  Rejoining rejoining_;
  std::string lastFailure_;    // why the connection or the last attempt to rejoin failed
  bool failureNoted_ = false;  // for the attempt under way
  std::string news_;           // who joined or left, or how the last battle ended: shown before whose turn it is
};

}  // namespace play
