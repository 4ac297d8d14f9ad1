// A room server's games kept in Redis, so that they outlive the machine: the
// hash diskbattle:games holds each game's line under its code, after the
// milliseconds since the epoch when it was kept and a blank; what could not
// be read back moves to the hash diskbattle:refused, its reason before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/net.h"

struct redisContext;

class RedisStore final : public net::GameStore {
 public:
  // `url`: redis://HOST:PORT. Stops with InputError, naming it and why, when Redis does not answer.
  explicit RedisStore(const std::string& url);
  ~RedisStore();
  RedisStore(const RedisStore&) = delete;
  RedisStore& operator=(const RedisStore&) = delete;

  std::vector<net::StoredGame> load() override;
  bool keep(const std::string& code, const std::string& line) override;
  bool forget(const std::string& code) override;
  void setAside(const net::StoredGame& game, const std::string& reason) override;
  const std::string& fault() const override { return fault_; }

 private:
  // Runs the command of `words`; false, with fault_ set, when Redis did not do it.
  bool run(const std::vector<std::string>& words, std::vector<std::string>* answer = nullptr);
  bool connect();

  std::string url_, host_;
  int port_ = 0;
  redisContext* context_ = nullptr;
  std::string fault_;
};
