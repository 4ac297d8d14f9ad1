// A room server's games kept in Redis, so that they outlive the machine and
// several servers share them. The hash diskbattle:games holds each game's line
// under its code, after the milliseconds since the epoch when it was kept and
// a blank; what could not be read back moves to the hash diskbattle:refused,
// its reason before it. Each game has one owner at a time, the server named in
// the hash diskbattle:owners: a server holds its games by a lease, the key
// diskbattle:alive:SERVER, which expires unless renewed; only a game's owner
// changes it, and a game whose owner's lease ran out is anyone's to take over.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/net.h"

struct redisContext;

class RedisStore final : public net::GameStore {
 public:
  // `url`: redis://HOST:PORT; `server`: this server's name among those sharing the store.
  // Stops with InputError, naming it and why, when Redis does not answer.
  RedisStore(const std::string& url, std::string server);
  ~RedisStore();
  RedisStore(const RedisStore&) = delete;
  RedisStore& operator=(const RedisStore&) = delete;

  // The games nobody owns any more (their owner's lease ran out), this server's from now on.
  std::vector<net::StoredGame> load() override;
  // Only while this server owns the game; otherwise false, with lost() true.
  bool keep(const std::string& code, const std::string& line) override;
  bool forget(const std::string& code) override;
  void setAside(const net::StoredGame& game, const std::string& reason) override;
  const std::string& fault() const override { return fault_; }
  bool lost() const override { return lost_; }

  const std::string& server() const { return server_; }
  const std::string& host() const { return host_; }
  int port() const { return port_; }
  // The lease on this server's games, renewed for `leaseMs`; `lapsed` says
  // whether it had run out since the last renewal. False when Redis failed.
  bool renew(std::int64_t leaseMs, bool& lapsed);
  // Ends the lease at once: another server may take the games over.
  void release();
  enum class Owner { kNone, kThis, kOther };
  // A game this server does not hold: kThis with its kept game when it is
  // this server's now (nobody else's lease holds it), kOther with the owner
  // when another's lease does, kNone when no game has that code.
  Owner claim(const std::string& code, net::StoredGame& game, std::string& owner);
  // A new game's code for this server: false when a game by it exists (or Redis failed: `failed`).
  bool take(const std::string& code, bool& failed);
  // Of `codes`, those another server owns now.
  std::vector<std::string> lostOf(const std::vector<std::string>& codes);
  bool alive(const std::string& server);
  // The message to the server's channel: how many received it, or -1 when Redis failed.
  long long publish(const std::string& server, const std::string& message);
  // The same without waiting for Redis: the message goes out with the next
  // command or published(), and `counted` hears then how many received it.
  void publishLater(const std::string& server, const std::string& message, std::function<void(long long)> counted);
  // Sends every message waiting and reads how many received each, in order.
  void published();
  static std::string channel(const std::string& server) { return "diskbattle:to:" + server; }

 private:
  struct Reply {
    long long number = 0;
    std::vector<std::string> words;
    bool nil = false;
  };
  // Runs the command of `words`; false, with fault_ set, when Redis did not do it.
  bool run(const std::vector<std::string>& words, Reply* answer = nullptr);
  bool connect();
  std::vector<net::StoredGame> games(const std::vector<std::string>& fields);

  std::string url_, host_, server_;
  int port_ = 0;
  redisContext* context_ = nullptr;
  std::string fault_;
  bool lost_ = false;
  std::vector<std::function<void(long long)>> counts_;  // of the messages sent and not yet answered, in order
};
