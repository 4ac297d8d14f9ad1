// The host's end of a NetworkPlayer, apart from the rest so that only a front
// end that hosts links it.
#include <utility>

#include "play/network_player.h"

namespace play {

namespace {

// Passes each HostSide call straight to the session it owns. It makes no check for a finished
// game, because NetworkPlayer tests over_ before forwarding the calls that act.
class Hosted final : public HostSide {
 public:
  Hosted(Match& match, net::HostOptions options, net::HostEvents& events)
      : session_(match, std::move(options), events) {}
  void connected(net::ConnectionId connection) override { session_.connected(connection); }
  void received(net::ConnectionId connection, std::string_view frame) override { session_.received(connection, frame); }
  void disconnected(net::ConnectionId connection) override { session_.disconnected(connection); }
  void timePassed(std::int64_t nowMs) override { session_.timePassed(nowMs); }
  bool holding() const override { return session_.holding(); }
  bool canShoot() const override { return session_.canShoot(); }
  bool shoot(int disk, int X, int Y) override { return session_.shoot(disk, X, Y); }
  bool tick() override { return session_.tick(); }
  void leave(const std::string& reason) override { session_.leave(reason); }
  void hold(net::Held held) override { session_.hold(held); }
  const net::HostSession& session() const override { return session_; }

 private:
  net::HostSession session_;
};

}  // namespace

// The name is copied here, before the body moves the options away. The random source can be a
// constant 0 because a host returns from timePassed before the rejoining is consulted.
NetworkPlayer::NetworkPlayer(Match& match, net::HostOptions options, PlayerEvents& events)
    : match_(match), events_(events), ownName_(options.name), rejoining_([] { return 0.0; }) {
  // The session reports back to this object through its private HostEvents base. A set host_ with
  // an empty guest_ is what makes the other methods take the host's branch.
  host_ = std::make_unique<Hosted>(match_, std::move(options), static_cast<net::HostEvents&>(*this));
}

}  // namespace play
