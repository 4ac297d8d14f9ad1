// A game played over a connection, as the form plays it: the host's or the
// guest's session over the form's match, the names, messages and records it
// brings, and the computer for the player's own side. The sockets are the
// front end's (net::NetworkLink); nothing here waits on them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/net.h"
#include "net/network_link.h"

class TForm1;

// The player's own side of a network game.
struct NetworkSeat {
  std::string name;
  bool comp = false;  // the computer plays the side, at `level`
  int level = 0;
};

class NetworkGame final : private net::HostEvents, private net::GuestEvents, private net::LinkEvents {
 public:
  // Hosts side 0 on `link`, which listens already; the first match starts when the guest joins.
  NetworkGame(TForm1& form, net::HostOptions options, std::unique_ptr<net::NetworkLink> link);
  // Joins as side 1 on `link`, which connects to the host; or, with
  // `options.create`, creates a game on the server there and plays side 0.
  NetworkGame(TForm1& form, net::GuestOptions options, std::unique_ptr<net::NetworkLink> link);
  ~NetworkGame();
  NetworkGame(const NetworkGame&) = delete;
  NetworkGame& operator=(const NetworkGame&) = delete;

  bool hosting() const { return host_ != nullptr; }
  std::uint8_t side() const { return hosting() ? 0 : static_cast<std::uint8_t>(guest_->side()); }
  // The join code as a person reads it out: "abcde-fghjk"; empty until a created game has one.
  std::string shownCode() const;
  // A game created on a server that serves the page: its join and watch links
  // on the page of `server` (the WebSocket it was created through); else empty.
  std::string joinLink(const std::string& server) const;
  std::string watchLink(const std::string& server) const;
  // The display name of `side`: the computer's, or the name its player gave.
  std::string nameOf(std::uint8_t side) const;
  // The rests the guest reached by itself and those where the host's differed.
  std::int64_t restsCompared() const;
  std::int64_t corrections() const;

  // ---- what the link reports ----
  void connected(net::ConnectionId connection) override;
  void received(net::ConnectionId connection, std::string_view frame) override;
  void disconnected(net::ConnectionId connection) override;
  void timePassed(std::int64_t nowMs) override;
  void failed(const std::string& reason) override;

  // A joiner whose connection drops after its welcome connects again every
  // net::kRejoinEveryMs, for net::kRejoinForMs, and plays on where the match stands.
  bool rejoining() const { return rejoinSince_ >= 0; }

  // ---- what the form asks ----
  // Nothing moves: no guest has joined, or the guest is not yet admitted, or the game is over.
  bool holding() const;
  // Whether the person at this end may shoot now: their side, their turn, at rest.
  bool personMayShoot() const;
  // The shot of the player's side; false when it is not theirs to make now.
  bool shoot(int disk, int X, int Y);
  // One tick of the match. Returns whether the disks came to rest.
  bool tick();
  // The player leaves: the other end is told and the connection closed.
  void leave(const std::string& reason);
  // What holds this player's view still (a pause, the options): the other player is told.
  void hold(net::Held held);

 private:
  bool mayShoot() const;
  // The computer takes its turn for the player's side once it is due.
  void playComputerWhenDue();
  // The game is over: the form goes back to a local game, once the session's call has returned.
  void end(const std::string& message);
  // The joiner's connection is gone: the game ends before the first welcome, and rejoins after it.
  void connectionLost(const std::string& reason);
  void noteFailure(const std::string& reason);
  // Shows the news, and whose turn it is when the disks rest.
  void showNews();
  // Whose turn it is, after the news.
  void showTurn();
  bool creating() const { return creating_; }
  std::string createdMessage() const;

  // net::HostEvents and net::GuestEvents
  void send(net::ConnectionId connection, const std::string& frame) override;
  void close(net::ConnectionId connection, const std::string& reason) override;
  void send(const std::string& frame) override { send(0, frame); }
  void close(const std::string& reason) override { close(0, reason); }
  void joined(const std::string& name, bool again) override;
  void left(const std::string& reason) override;
  void refused(const std::string& reason) override;
  void created(const std::string& code) override;
  void welcomed(const std::string& hostName) override;
  void ended(const std::string& reason) override;
  void fired(int disk) override;
  void rested() override;
  void watchersChanged(int watchers) override;
  void otherHeld(net::Held held) override;
  void matchEnded(int number, const std::string& record, std::uint64_t hash) override;

  TForm1& form_;
  std::unique_ptr<net::NetworkLink> link_;
  std::unique_ptr<net::HostSession> host_;
  std::unique_ptr<net::GuestSession> guest_;
  std::string code_;
  std::string ownName_;
  bool over_ = false;
  bool creating_ = false;  // a game this end created on a server
  bool noticing_ = false;  // inside a call that may tell the joiner's session its connection is gone
  bool everWelcomed_ = false;
  std::string whoLeft_;  // the player whose seat of a served game emptied after it was taken
  std::int64_t now_ = 0;
  std::int64_t rejoinSince_ = -1;  // when the connection dropped, while rejoining
  std::int64_t nextAttempt_ = 0;
  std::string lastFailure_;    // why the connection or the last attempt to rejoin failed
  bool failureNoted_ = false;  // for the attempt under way
  std::string news_;           // who joined or left, or how the last battle ended: shown before whose turn it is
};
