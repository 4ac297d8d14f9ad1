// Room servers sharing their games through one Redis (RedisStore): every
// server takes any connection. A join for a game another living server owns
// is carried to that owner over Redis's publish and subscribe, each server
// listening on its own channel, and the owner's frames come back the same way;
// a game whose owner's lease ran out is taken over from its last rest by the
// server the join reached. Moving a game between living servers would cut
// the other player's connection, so a living owner keeps its games.
#pragma once

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>
// clang-format off
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
// clang-format on
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/redis_store.h"
#include "net/net.h"

struct redisContext;

class Cluster final : public net::SharedGames {
 public:
  // A lease lasts so long and is renewed so often: a server whose loop stands
  // still for the lease's time loses its games to the next join.
  static constexpr std::int64_t kLeaseMs = 3000;
  static constexpr std::int64_t kRenewMs = 1000;
  // A join waiting for a silent owner's lease to run out is tried again so often.
  static constexpr std::int64_t kRetryMs = 250;
  // Games nobody rejoined after their owner went are taken over so often, so that they expire.
  static constexpr std::int64_t kSweepMs = 30000;

  // This server's own connections.
  struct Clients {
    std::function<void(net::ConnectionId, const std::string&)> send, close;
    std::function<std::string(net::ConnectionId)> address;
    std::function<net::ConnectionId()> newId;
  };
  // Listens on this server's channel and holds its lease from now on; InputError when Redis does not answer.
  Cluster(RedisStore& store, boost::asio::io_context& io, net::Rooms& rooms, Clients clients);
  ~Cluster();
  Cluster(const Cluster&) = delete;
  Cluster& operator=(const Cluster&) = delete;

  Claim claim(net::ConnectionId connection, const std::string& code, std::string_view join,
              net::StoredGame& game) override;
  bool take(const std::string& code) override;

  // A frame from, or the loss of, one of this server's connections: true when
  // it is carried to another server, which has it then.
  bool fromClient(net::ConnectionId id, const std::string& frame);
  bool clientGone(net::ConnectionId id);
  // The rooms' frame or close to a connection: true when it is another server's client, which has it then.
  bool send(net::ConnectionId id, const std::string& frame);
  bool close(net::ConnectionId id, const std::string& reason);
  // Ends the lease: the games are anyone's to take over at once.
  void stop();

  std::size_t carried() const { return relayed_.size(); }  // this server's connections, to other owners
  std::size_t served() const { return remote_.size(); }    // other servers' connections, to games here

 private:
  void listen(redisContext* subscribed);
  void deliver(const std::string& message);
  void pass();
  void retry();
  void ownerGone(const std::string& owner);
  void dropRemote(net::ConnectionId local);
  // Publishes without waiting: what one pass of the loop sends goes to Redis together at its end.
  void publishSoon(const std::string& server, const std::string& message, std::function<void(long long)> counted);

  struct Remote {
    std::string server;
    net::ConnectionId id = 0;
    std::string address;
  };
  RedisStore& store_;
  boost::asio::io_context& io_;
  net::Rooms& rooms_;
  Clients clients_;
  boost::asio::steady_timer renewal_, retries_;
  std::map<net::ConnectionId, std::string> relayed_;  // own connection -> the owner of its game
  std::map<net::ConnectionId, Remote> remote_;        // a local id of another server's connection
  std::map<std::pair<std::string, net::ConnectionId>, net::ConnectionId> local_;
  // Joins to try again, each with the frames its connection sent since, which wait behind it.
  std::vector<std::pair<net::ConnectionId, std::vector<std::string>>> waiting_;
  bool held(net::ConnectionId id, const std::string& frame);
  void toRooms(net::ConnectionId id, const std::string& frame);
  std::int64_t sinceSweep_ = 0;
  std::atomic<bool> stopping_{false};
  bool publishing_ = false;  // messages wait for the end of the loop's pass
  std::mutex subscriber_;
  redisContext* listening_ = nullptr;  // under subscriber_: shut down to end the listener
  std::thread listener_;
};
