// A game played over a connection, as the form plays it: the player's side of
// the game (play::NetworkPlayer) over the form's match, shown on the form, with
// the computer for the player's own side. The sockets are the front end's
// (net::NetworkLink); nothing here waits on them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/network_link.h"
#include "play/play.h"

class TForm1;

// The player's own side of a network game.
struct NetworkSeat {
  std::string name;
  bool comp = false;  // the computer plays the side, at `level`
  int level = 0;
};

class NetworkGame final : private play::PlayerEvents, private net::LinkEvents {
 public:
  // Hosts side 0 on `link`, which listens already; the first match starts when the guest joins.
  NetworkGame(TForm1& form, net::HostOptions options, std::unique_ptr<net::NetworkLink> link);
  // Joins as side 1 on `link`, which connects to the host; or, with
  // `options.create`, creates a game on the server there and plays side 0.
  NetworkGame(TForm1& form, net::GuestOptions options, std::unique_ptr<net::NetworkLink> link);
  ~NetworkGame();
  NetworkGame(const NetworkGame&) = delete;
  NetworkGame& operator=(const NetworkGame&) = delete;

  bool hosting() const { return player_.hosting(); }
  std::uint8_t side() const { return static_cast<std::uint8_t>(player_.side()); }
  // The join code as a person reads it out: "abcde-fghjk"; empty until a created game has one.
  std::string shownCode() const { return player_.shownCode(); }
  // A game created on a server that serves the page: its join and watch links
  // on the page of `server` (the WebSocket it was created through); else empty.
  std::string joinLink(const std::string& server) const;
  std::string watchLink(const std::string& server) const;
  // The display name of `side`: the computer's, or the name its player gave.
  std::string nameOf(std::uint8_t side) const { return player_.nameOf(side); }
  // The rests the guest reached by itself and those where the host's differed.
  std::int64_t restsCompared() const { return player_.guest() ? player_.guest()->restsCompared() : 0; }
  std::int64_t corrections() const { return player_.guest() ? player_.guest()->corrections() : 0; }
  // Whether the connection dropped after a welcome and is being won back.
  bool rejoining() const { return player_.rejoining(); }
  // The time on the link's clock, as a test passes it.
  void timePassed(std::int64_t nowMs) override;

  // ---- what the form asks ----
  // Nothing moves: no guest has joined, or the guest is not yet admitted, or the game is over.
  bool holding() const { return player_.holding(); }
  // Whether the person at this end may shoot now: their side, their turn, at rest.
  bool personMayShoot() const { return player_.personMayShoot(); }
  // The shot of the player's side; false when it is not theirs to make now.
  bool shoot(int disk, int X, int Y) { return player_.shoot(disk, X, Y); }
  // One tick of the match. Returns whether the disks came to rest.
  bool tick();
  // The player leaves: the other end is told and the connection closed.
  void leave(const std::string& reason) { player_.leave(reason); }
  // What holds this player's view still (a pause, the options): the other player is told.
  void hold(net::Held held) { player_.hold(held); }

 private:
  // The computer takes its turn for the player's side once it is due.
  void playComputerWhenDue();

  // net::LinkEvents: what the link reports goes to the player, then the computer plays when due.
  void connected(net::ConnectionId connection) override;
  void received(net::ConnectionId connection, std::string_view frame) override;
  void disconnected(net::ConnectionId connection) override;
  void failed(const std::string& reason) override;

  // play::PlayerEvents
  void send(net::ConnectionId connection, const std::string& frame) override { link_->send(connection, frame); }
  void close(net::ConnectionId connection, const std::string& reason) override { link_->close(connection, reason); }
  void reconnect() override { link_->reconnect(); }
  void show(const std::string& message) override;
  void seatsChanged() override;
  void interrupted() override;
  void matchEnded(int number, const std::string& record, std::uint64_t hash) override;
  void ended(const std::string& message) override;

  TForm1& form_;
  std::unique_ptr<net::NetworkLink> link_;
  play::NetworkPlayer player_;
};
