/*
 * Keeps the games of several servers in one Redis, so that a server can take over games whose
 * owner is gone. One hash maps a code to its game, another maps it to the owning server, and an
 * expiring key per server shows that it is alive. Scripts check ownership and change the hashes in
 * one step. Commands go through run, on a single blocking connection; messages queued by
 * publishLater share it, so their answers must be collected before another command's answer is
 * read. A failed command leaves its reason in fault_.
 */
#include "cli/redis_store.h"

#include <hiredis/hiredis.h>

#include <charconv>
#include <chrono>

#include "positions/position_json.h"

namespace {

// Hash from code to "MS LINE", where MS is the wall-clock time in milliseconds when the game was
// last kept.
constexpr const char* kGames = "diskbattle:games";
// Hash from code to the owning server. An entry may stand without a game: take writes it first,
// and keep then requires it.
constexpr const char* kOwners = "diskbattle:owners";
constexpr const char* kRefused = "diskbattle:refused";
// Prefix of each server's lease key. Only the key's existence counts, not its value.
constexpr const char* kAlive = "diskbattle:alive:";
constexpr timeval kAnswerTime{2, 0};  // a Redis that does not answer so long has failed the change

// Each script runs whole inside Redis, so no other server's command comes between its reads and its writes.
// KEYS: the games, the owners. A change only by the game's owner:
constexpr const char* kKeep = R"(
if redis.call('HGET', KEYS[2], ARGV[1]) ~= ARGV[3] then return 0 end
redis.call('HSET', KEYS[1], ARGV[1], ARGV[2])
return 1)";
// Removes the game and its owner together, which makes the code free again for kTake.
constexpr const char* kForget = R"(
if redis.call('HGET', KEYS[2], ARGV[1]) ~= ARGV[2] then return 0 end
redis.call('HDEL', KEYS[1], ARGV[1])
redis.call('HDEL', KEYS[2], ARGV[1])
return 1)";
// A new code: no game by it, kept or about to be.
constexpr const char* kTake = R"(
if redis.call('HEXISTS', KEYS[1], ARGV[1]) == 1 or redis.call('HEXISTS', KEYS[2], ARGV[1]) == 1 then return 0 end
redis.call('HSET', KEYS[2], ARGV[1], ARGV[2])
return 1)";
// A game is another's while that one's lease holds.
constexpr const char* kClaim = R"(
local line = redis.call('HGET', KEYS[1], ARGV[1])
if not line then return {'none'} end
local owner = redis.call('HGET', KEYS[2], ARGV[1])
if owner and owner ~= ARGV[2] and redis.call('EXISTS', ARGV[3] .. owner) == 1 then return {'other', owner} end
redis.call('HSET', KEYS[2], ARGV[1], ARGV[2])
return {'this', line})";
// Every game without a living owner (or of a store before owners).
constexpr const char* kAdopt = R"(
local out = {}
local all = redis.call('HGETALL', KEYS[1])
for i = 1, #all, 2 do
  local owner = redis.call('HGET', KEYS[2], all[i])
  if not owner or (owner ~= ARGV[1] and redis.call('EXISTS', ARGV[2] .. owner) == 0) then
    redis.call('HSET', KEYS[2], all[i], ARGV[1])
    out[#out + 1] = all[i]
    out[#out + 1] = all[i + 1]
  end
end
return out)";

// Wall-clock time, not a steady clock, because the number is stored and later compared by other
// processes.
std::int64_t epochMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Copies by length, so zero bytes survive. A nil reply becomes an empty string.
std::string textOf(const redisReply* reply) {
  if (reply->type == REDIS_REPLY_INTEGER) return std::to_string(reply->integer);
  return reply->str != nullptr ? std::string(reply->str, reply->len) : std::string();
}

}  // namespace

RedisStore::RedisStore(const std::string& url, std::string server) : url_(url), server_(std::move(server)) {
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
  // The PING proves that what listens there answers as Redis; a successful connect alone would
  // not. Either failure has set fault_ by then.
  if (!connect() || !run({"PING"})) throw InputError("--store " + url + ": " + fault_);
}

RedisStore::~RedisStore() {
  if (context_ != nullptr) redisFree(context_);
}

// Replaces any connection already held. After a failure context_ is null, which the other methods
// read as "not connected".
bool RedisStore::connect() {
  if (context_ != nullptr) redisFree(context_);
  context_ = redisConnectWithTimeout(host_.c_str(), port_, kAnswerTime);
  // hiredis reports most failures in a context with err set, and returns null only when it cannot
  // allocate one. The text must be copied before that context is freed.
  if (context_ == nullptr || context_->err != 0) {
    fault_ = "cannot reach Redis at " + url_ + ": " + (context_ != nullptr ? context_->errstr : "no memory");
    if (context_ != nullptr) redisFree(context_);
    context_ = nullptr;
    return false;
  }
  // The time given at connecting does not bound later commands, so without this a silent Redis
  // could block the caller.
  redisSetTimeout(context_, kAnswerTime);
  return true;
}

// Sends one command and waits for its reply. True means Redis answered without an error, and only
// then is the answer filled. Words are appended, so callers pass a fresh Reply.
bool RedisStore::run(const std::vector<std::string>& words, Reply* answer) {
  // The answers come in the order of the commands: those of the messages sent before first.
  published();
  // Pointers with lengths let a word hold blanks or zero bytes without quoting. They point into
  // the caller's words, which stay alive through both attempts.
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
    // No reply means the connection itself broke. hiredis cannot reuse such a context, so it is
    // dropped and the next pass connects anew.
    if (reply == nullptr) {
      fault_ = "Redis at " + url_ + ": " + context_->errstr;
      redisFree(context_);
      context_ = nullptr;
      continue;
    }
    // An error reply comes over a working connection, so it is returned as a failure and not tried
    // again.
    const bool done = reply->type != REDIS_REPLY_ERROR;
    if (!done) fault_ = "Redis at " + url_ + ": " + std::string(reply->str, reply->len);
    if (done && answer != nullptr) {
      answer->nil = reply->type == REDIS_REPLY_NIL;
      if (reply->type == REDIS_REPLY_INTEGER) answer->number = reply->integer;
      if (reply->type == REDIS_REPLY_ARRAY) {
        // A nil element still adds an empty word, so positions match those of the request; lostOf
        // relies on this.
        for (std::size_t i = 0; i < reply->elements; ++i) answer->words.push_back(textOf(reply->element[i]));
      } else if (reply->type == REDIS_REPLY_STRING || reply->type == REDIS_REPLY_STATUS) {
        answer->words.push_back(textOf(reply));
      }
    }
    freeReplyObject(reply);
    return done;
  }
  return false;
}

// Turns alternating codes and values into games with their age in milliseconds. A value kept at
// 1000 and read at 4500 gives its line and the age 3500.
std::vector<net::StoredGame> RedisStore::games(const std::vector<std::string>& fields) {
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
    // The time may come from another machine whose clock runs ahead, so a negative age is raised
    // to 0.
    games.push_back({fields[i], value.substr(blank + 1), std::max<std::int64_t>(now - kept, 0)});
  }
  return games;
}

// Adopts as it reads: the script returns just the games it has made this server's. Those already
// under its name are left out. The "2" tells EVAL how many of the following words are KEYS.
std::vector<net::StoredGame> RedisStore::load() {
  Reply reply;
  if (!run({"EVAL", kAdopt, "2", kGames, kOwners, server_, kAlive}, &reply)) {
    throw InputError("--store " + url_ + ": " + fault_);
  }
  return games(reply.words);
}

// False has two meanings, told apart by lost_: set when another server owns the game, clear when
// the command failed.
bool RedisStore::keep(const std::string& code, const std::string& line) {
  lost_ = false;
  Reply reply;
  if (!run({"EVAL", kKeep, "2", kGames, kOwners, code, std::to_string(epochMs()) + " " + line, server_}, &reply)) {
    return false;
  }
  if (reply.number == 1) return true;
  lost_ = true;
  fault_ = "game " + code + " is another server's now";
  return false;
}

// A game another server owns now is not this one's to forget: done as far as this server goes.
bool RedisStore::forget(const std::string& code) { return run({"EVAL", kForget, "2", kGames, kOwners, code, server_}); }

// Copies first and deletes only if that worked, so a failure between the two leaves the game in
// both hashes rather than in neither.
void RedisStore::setAside(const net::StoredGame& game, const std::string& reason) {
  if (run({"HSET", kRefused, game.name, reason + "\n" + game.line})) run({"HDEL", kGames, game.name});
}

// Sets the lease and fetches its old value in one command. A nil old value means no lease stood,
// because it ran out or was never taken. On failure lapsed is left untouched.
bool RedisStore::renew(std::int64_t leaseMs, bool& lapsed) {
  Reply reply;
  if (!run({"SET", kAlive + server_, "1", "PX", std::to_string(leaseMs), "GET"}, &reply)) return false;
  lapsed = reply.nil;
  return true;
}

// Ends the lease at once, so other servers can adopt the games without waiting for it to expire.
void RedisStore::release() { run({"DEL", kAlive + server_}); }

// Fills game only for kThis and owner only for kOther. A failed command also comes back as kNone.
RedisStore::Owner RedisStore::claim(const std::string& code, net::StoredGame& game, std::string& owner) {
  Reply reply;
  if (!run({"EVAL", kClaim, "2", kGames, kOwners, code, server_, kAlive}, &reply) || reply.words.empty() ||
      reply.words[0] == "none") {
    return Owner::kNone;
  }
  if (reply.words[0] == "other" && reply.words.size() == 2) {
    owner = reply.words[1];
    return Owner::kOther;
  }
  // The script returns only the value, so the code is put back in front to form the pair that
  // games reads. One pair always yields one game, which makes front() valid.
  const std::vector<net::StoredGame> read = games({code, reply.words.size() == 2 ? reply.words[1] : ""});
  game = read.front();
  return Owner::kThis;
}

// Reserves a code by writing its owner entry alone. A false result with failed clear means the
// code is in use, so another can be tried.
bool RedisStore::take(const std::string& code, bool& failed) {
  Reply reply;
  failed = !run({"EVAL", kTake, "2", kGames, kOwners, code, server_}, &reply);
  return !failed && reply.number == 1;
}

std::vector<std::string> RedisStore::lostOf(const std::vector<std::string>& codes) {
  std::vector<std::string> words = {"HMGET", kOwners};
  words.insert(words.end(), codes.begin(), codes.end());
  Reply reply;
  std::vector<std::string> lost;
  // HMGET without fields is an error in Redis, so an empty list returns early. A failed command
  // reports no game as lost.
  if (codes.empty() || !run(words, &reply)) return lost;
  for (std::size_t i = 0; i < codes.size() && i < reply.words.size(); ++i) {
    // A code without an owner entry comes back as an empty word and so counts as lost too.
    if (reply.words[i] != server_) lost.push_back(codes[i]);
  }
  return lost;
}

bool RedisStore::alive(const std::string& server) {
  Reply reply;
  // A Redis that does not answer says nothing of the other server: it is taken to be alive.
  return !run({"EXISTS", kAlive + server}, &reply) || reply.number == 1;
}

// Returns how many subscribers Redis delivered to, 0 when nobody listens, or -1 when the command
// failed.
long long RedisStore::publish(const std::string& server, const std::string& message) {
  Reply reply;
  return run({"PUBLISH", channel(server), message}, &reply) ? reply.number : -1;
}

// Only appends to the connection's output buffer and does not wait. The callback gets its count
// when published runs, or -1 at once if the message could not be queued.
void RedisStore::publishLater(const std::string& server, const std::string& message,
                              std::function<void(long long)> counted) {
  const std::string to = channel(server);
  const char* argv[] = {"PUBLISH", to.data(), message.data()};
  const std::size_t lengths[] = {7, to.size(), message.size()};
  if ((context_ != nullptr || connect()) && redisAppendCommandArgv(context_, 3, argv, lengths) == REDIS_OK) {
    counts_.push_back(std::move(counted));
  } else {
    counted(-1);
  }
}

// Collects one reply for each queued message, in the order sent, and calls each callback once. A
// callback must not run a command on this store, as it would read the next message's reply as its
// own.
void RedisStore::published() {
  std::vector<std::function<void(long long)>> waiting;
  // Empties counts_ before the callbacks run, so one that queues another message does not grow the
  // list being walked.
  waiting.swap(counts_);
  for (const auto& counted : waiting) {
    void* got = nullptr;
    // The first read also sends what is buffered. Once the connection is lost context_ is null, so
    // the remaining callbacks get -1 without another read.
    if (context_ == nullptr || redisGetReply(context_, &got) != REDIS_OK) {
      // The connection is made again by the next command; what it carried is lost.
      if (context_ != nullptr) {
        fault_ = "Redis at " + url_ + ": " + context_->errstr;
        redisFree(context_);
        context_ = nullptr;
      }
      counted(-1);
      continue;
    }
    const auto* reply = static_cast<redisReply*>(got);
    counted(reply->type == REDIS_REPLY_INTEGER ? reply->integer : -1);
    freeReplyObject(got);
  }
}
