#include "cli/redis_store.h"

#include <hiredis/hiredis.h>

#include <charconv>
#include <chrono>

#include "positions/position_json.h"

namespace {

constexpr const char* kGames = "diskbattle:games";
constexpr const char* kRefused = "diskbattle:refused";
constexpr timeval kAnswerTime{2, 0};  // a Redis that does not answer so long has failed the change

std::int64_t epochMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

RedisStore::RedisStore(const std::string& url) : url_(url) {
  const std::string scheme = "redis://";
  std::string where = url.rfind(scheme, 0) == 0 ? url.substr(scheme.size()) : "";
  if (!where.empty() && where.back() == '/') where.pop_back();
  const std::size_t colon = where.rfind(':');
  const char* digits = colon == std::string::npos ? nullptr : where.data() + colon + 1;
  if (digits == nullptr ||
      std::from_chars(digits, where.data() + where.size(), port_).ptr != where.data() + where.size() || port_ < 1 ||
      port_ > 65535 || colon == 0) {
    throw InputError("--store " + url + ": not redis://HOST:PORT");
  }
  host_ = where.substr(0, colon);
  if (host_.size() > 2 && host_.front() == '[' && host_.back() == ']') host_ = host_.substr(1, host_.size() - 2);
  if (!connect() || !run({"PING"})) throw InputError("--store " + url + ": " + fault_);
}

RedisStore::~RedisStore() {
  if (context_ != nullptr) redisFree(context_);
}

bool RedisStore::connect() {
  if (context_ != nullptr) redisFree(context_);
  context_ = redisConnectWithTimeout(host_.c_str(), port_, kAnswerTime);
  if (context_ == nullptr || context_->err != 0) {
    fault_ = "cannot reach Redis at " + url_ + ": " + (context_ != nullptr ? context_->errstr : "no memory");
    if (context_ != nullptr) redisFree(context_);
    context_ = nullptr;
    return false;
  }
  redisSetTimeout(context_, kAnswerTime);
  return true;
}

bool RedisStore::run(const std::vector<std::string>& words, std::vector<std::string>* answer) {
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const std::string& word : words) {
    argv.push_back(word.data());
    lengths.push_back(word.size());
  }
  // A connection lost since the last command is made again once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (context_ == nullptr && !connect()) return false;
    auto* reply = static_cast<redisReply*>(
        redisCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    if (reply == nullptr) {
      fault_ = "Redis at " + url_ + ": " + context_->errstr;
      redisFree(context_);
      context_ = nullptr;
      continue;
    }
    bool done = reply->type != REDIS_REPLY_ERROR;
    if (!done) fault_ = "Redis at " + url_ + ": " + std::string(reply->str, reply->len);
    if (done && answer != nullptr && reply->type == REDIS_REPLY_ARRAY) {
      for (std::size_t i = 0; i < reply->elements; ++i) {
        answer->emplace_back(reply->element[i]->str != nullptr ? reply->element[i]->str : "", reply->element[i]->len);
      }
    }
    freeReplyObject(reply);
    return done;
  }
  return false;
}

std::vector<net::StoredGame> RedisStore::load() {
  std::vector<std::string> fields;
  if (!run({"HGETALL", kGames}, &fields)) throw InputError("--store " + url_ + ": " + fault_);
  std::vector<net::StoredGame> games;
  const std::int64_t now = epochMs();
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    const std::string& value = fields[i + 1];
    const std::size_t blank = value.find(' ');
    std::int64_t kept = now;
    if (blank == std::string::npos ||
        std::from_chars(value.data(), value.data() + blank, kept).ptr != value.data() + blank) {
      games.push_back({fields[i], value, 0});  // set aside as no game
      continue;
    }
    games.push_back({fields[i], value.substr(blank + 1), std::max<std::int64_t>(now - kept, 0)});
  }
  return games;
}

bool RedisStore::keep(const std::string& code, const std::string& line) {
  return run({"HSET", kGames, code, std::to_string(epochMs()) + " " + line});
}

bool RedisStore::forget(const std::string& code) { return run({"HDEL", kGames, code}); }

void RedisStore::setAside(const net::StoredGame& game, const std::string& reason) {
  if (run({"HSET", kRefused, game.name, reason + "\n" + game.line})) run({"HDEL", kGames, game.name});
}
