#include "cli/cluster.h"

#include <hiredis/hiredis.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <charconv>
#include <chrono>
#include <iostream>

#include "positions/position_json.h"

namespace {

namespace asio = boost::asio;

// A message between servers: a line of words, then what it carries (a frame, a reason).
std::string message(const std::string& head, std::string_view body) {
  std::string text = head;
  text += '\n';
  text += body;
  return text;
}

std::vector<std::string> wordsOf(std::string_view line) {
  std::vector<std::string> words;
  for (std::size_t start = 0; start <= line.size();) {
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    words.emplace_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

net::ConnectionId idOf(const std::string& word) {
  net::ConnectionId id = 0;
  std::from_chars(word.data(), word.data() + word.size(), id);
  return id;
}

// A connection of its own, subscribed to `channel`; nullptr when Redis does not answer.
redisContext* subscribe(const RedisStore& store, const std::string& channel) {
  redisContext* context = redisConnectWithTimeout(store.host().c_str(), store.port(), timeval{2, 0});
  if (context == nullptr || context->err != 0) {
    if (context != nullptr) redisFree(context);
    return nullptr;
  }
  auto* reply = static_cast<redisReply*>(redisCommand(context, "SUBSCRIBE %b", channel.data(), channel.size()));
  const bool subscribed = reply != nullptr && reply->type == REDIS_REPLY_ARRAY;
  if (reply != nullptr) freeReplyObject(reply);
  if (!subscribed) {
    redisFree(context);
    return nullptr;
  }
  // From now on it waits for messages as long as they take.
  redisSetTimeout(context, timeval{0, 0});
  return context;
}

}  // namespace

Cluster::Cluster(RedisStore& store, asio::io_context& io, net::Rooms& rooms, Clients clients)
    : store_(store), io_(io), rooms_(rooms), clients_(std::move(clients)), renewal_(io), retries_(io) {
  // Listening before the lease is held: whoever finds this server alive can reach it.
  redisContext* subscribed = subscribe(store_, RedisStore::channel(store_.server()));
  if (subscribed == nullptr) throw InputError("--store: cannot subscribe to this server's channel in Redis");
  bool lapsed = false;
  if (!store_.renew(kLeaseMs, lapsed)) {
    redisFree(subscribed);
    throw InputError("--store: " + store_.fault());
  }
  listening_ = subscribed;
  listener_ = std::thread([this, subscribed] { listen(subscribed); });
  pass();
  retry();
}

Cluster::~Cluster() {
  stopping_ = true;
  {
    const std::lock_guard lock(subscriber_);
    if (listening_ != nullptr) shutdown(listening_->fd, SHUT_RDWR);
  }
  if (listener_.joinable()) listener_.join();
}

void Cluster::stop() {
  stopping_ = true;
  renewal_.cancel();
  retries_.cancel();
  for (const auto& [local, remote] : remote_) {
    store_.publish(remote.server,
                   message("close " + std::to_string(remote.id), "the server restarts; rejoin with your code"));
  }
  remote_.clear();
  local_.clear();
  store_.release();
}

// On a thread of its own: each message is handed to the loop, in order.
void Cluster::listen(redisContext* context) {
  while (!stopping_) {
    if (context == nullptr) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      context = subscribe(store_, RedisStore::channel(store_.server()));
      const std::lock_guard lock(subscriber_);
      listening_ = context;
      if (stopping_ && context != nullptr) shutdown(context->fd, SHUT_RDWR);
      continue;
    }
    void* got = nullptr;
    if (redisGetReply(context, &got) != REDIS_OK) {
      {
        const std::lock_guard lock(subscriber_);
        listening_ = nullptr;
      }
      redisFree(context);
      context = nullptr;
      continue;
    }
    // Every message read with it goes to the loop together: one wake of the loop for all.
    std::vector<std::string> texts;
    while (got != nullptr) {
      auto* reply = static_cast<redisReply*>(got);
      // ["message", channel, text]
      if (reply->type == REDIS_REPLY_ARRAY && reply->elements == 3 && reply->element[2]->str != nullptr) {
        texts.emplace_back(reply->element[2]->str, reply->element[2]->len);
      }
      freeReplyObject(reply);
      got = nullptr;
      if (redisGetReplyFromReader(context, &got) != REDIS_OK) break;
    }
    asio::post(io_, [this, texts = std::move(texts)] {
      for (const std::string& text : texts) deliver(text);
    });
  }
  const std::lock_guard lock(subscriber_);
  if (context != nullptr) redisFree(context);
  listening_ = nullptr;
}

void Cluster::deliver(const std::string& text) {
  if (stopping_) return;
  const std::size_t newline = text.find('\n');
  if (newline == std::string::npos) return;
  const std::vector<std::string> words = wordsOf(std::string_view(text).substr(0, newline));
  const std::string body = text.substr(newline + 1);
  const std::string& kind = words[0];
  if ((kind == "send" || kind == "close") && words.size() == 2) {
    // To one of this server's connections, from the owner of its game.
    const net::ConnectionId id = idOf(words[1]);
    const auto it = relayed_.find(id);
    if (it == relayed_.end()) return;
    if (kind == "send") {
      clients_.send(id, body);
    } else {
      relayed_.erase(it);
      clients_.close(id, body);
    }
    return;
  }
  if (words.size() < 3) return;
  // From another server's connection, to a game here.
  const std::pair<std::string, net::ConnectionId> from{words[1], idOf(words[2])};
  if (kind == "join" && words.size() == 4 && local_.count(from) == 0) {
    const net::ConnectionId local = clients_.newId();
    remote_[local] = {from.first, from.second, words[3]};
    local_[from] = local;
    rooms_.connected(local, words[3]);
    rooms_.received(local, body);
    return;
  }
  const auto it = local_.find(from);
  if (it == local_.end()) {
    // A connection this server let go already: its server closes it.
    if (kind == "frame") {
      store_.publish(from.first, message("close " + words[2], "the game's server let the connection go"));
    }
    return;
  }
  const net::ConnectionId local = it->second;
  if (kind == "frame") {
    toRooms(local, body);
  } else if (kind == "gone") {
    dropRemote(local);
    rooms_.disconnected(local);
  }
}

net::SharedGames::Claim Cluster::claim(net::ConnectionId connection, const std::string& code, std::string_view join,
                                       net::StoredGame& game) {
  std::string owner;
  switch (store_.claim(code, game, owner)) {
    case RedisStore::Owner::kNone:
      return Claim::kNone;
    case RedisStore::Owner::kThis:
      return Claim::kHere;
    case RedisStore::Owner::kOther:
      break;
  }
  const auto remote = remote_.find(connection);
  const std::string address = remote != remote_.end() ? remote->second.address : clients_.address(connection);
  const std::string head = "join " + store_.server() + " " + std::to_string(connection) + " " + address;
  // Nobody listens on a server's channel once it is gone, though its lease may hold a moment longer.
  if (store_.publish(owner, message(head, join)) > 0) {
    relayed_[connection] = owner;
    return Claim::kRelayed;
  }
  waiting_.push_back({connection, {std::string(join)}});
  return Claim::kLater;
}

bool Cluster::take(const std::string& code) {
  bool failed = false;
  // A Redis that does not answer cannot say: the game goes on here, and its changes say what they could not keep.
  return store_.take(code, failed) || failed;
}

bool Cluster::held(net::ConnectionId id, const std::string& frame) {
  for (auto& [waiting, frames] : waiting_) {
    if (waiting != id) continue;
    frames.push_back(frame);
    return true;
  }
  return false;
}

void Cluster::toRooms(net::ConnectionId id, const std::string& frame) {
  if (!held(id, frame)) rooms_.received(id, frame);
}

bool Cluster::fromClient(net::ConnectionId id, const std::string& frame) {
  if (held(id, frame)) return true;
  const auto it = relayed_.find(id);
  if (it == relayed_.end()) return false;
  const std::string owner = it->second;
  publishSoon(owner, message("frame " + store_.server() + " " + std::to_string(id), frame), [this, owner](long long n) {
    if (n == 0) ownerGone(owner);
  });
  return true;
}

bool Cluster::clientGone(net::ConnectionId id) {
  std::erase_if(waiting_, [id](const auto& join) { return join.first == id; });
  const auto it = relayed_.find(id);
  if (it == relayed_.end()) return false;
  store_.publish(it->second, message("gone " + store_.server() + " " + std::to_string(id), ""));
  relayed_.erase(it);
  return true;
}

bool Cluster::send(net::ConnectionId id, const std::string& frame) {
  const auto it = remote_.find(id);
  if (it == remote_.end()) return false;
  publishSoon(it->second.server, message("send " + std::to_string(it->second.id), frame), [this, id](long long n) {
    // Its server is gone, and the connection with it.
    if (n != 0 || remote_.count(id) == 0) return;
    dropRemote(id);
    asio::post(io_, [this, id] { rooms_.disconnected(id); });
  });
  return true;
}

bool Cluster::close(net::ConnectionId id, const std::string& reason) {
  const auto it = remote_.find(id);
  if (it == remote_.end()) return false;
  store_.publish(it->second.server, message("close " + std::to_string(it->second.id), reason));
  dropRemote(id);
  asio::post(io_, [this, id] { rooms_.disconnected(id); });
  return true;
}

void Cluster::publishSoon(const std::string& server, const std::string& message,
                          std::function<void(long long)> counted) {
  // The count is heard inside whichever command reads it: acted on in a pass of its own.
  store_.publishLater(server, message, [this, counted = std::move(counted)](long long n) {
    asio::post(io_, [counted, n] { counted(n); });
  });
  if (publishing_) return;
  publishing_ = true;
  asio::post(io_, [this] {
    publishing_ = false;
    store_.published();
  });
}

void Cluster::dropRemote(net::ConnectionId local) {
  const auto it = remote_.find(local);
  if (it == remote_.end()) return;
  local_.erase({it->second.server, it->second.id});
  remote_.erase(it);
  std::erase_if(waiting_, [local](const auto& join) { return join.first == local; });
}

// The owner's connections carried from here are closed: their players rejoin, and the game's next server takes it.
void Cluster::ownerGone(const std::string& owner) {
  std::vector<net::ConnectionId> ids;
  for (const auto& [id, server] : relayed_) {
    if (server == owner) ids.push_back(id);
  }
  for (const net::ConnectionId id : ids) {
    relayed_.erase(id);
    clients_.close(id, "the game's server is gone; rejoin with your code");
  }
}

void Cluster::pass() {
  bool lapsed = false;
  // A lease that ran out meanwhile (the loop stood still, Redis was away): the games taken over are let go.
  if (store_.renew(kLeaseMs, lapsed) && lapsed) {
    const std::vector<std::string> lost = store_.lostOf(rooms_.codes());
    if (!lost.empty()) {
      std::cerr << "serve: this server's lease ran out; " << lost.size() << " games moved to other servers"
                << std::endl;
    }
    rooms_.lose(lost);
  }
  std::vector<std::string> owners;
  for (const auto& [id, owner] : relayed_) {
    if (owners.empty() || owners.back() != owner) owners.push_back(owner);
  }
  std::sort(owners.begin(), owners.end());
  owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
  for (const std::string& owner : owners) {
    if (!store_.alive(owner)) ownerGone(owner);
  }
  sinceSweep_ += kRenewMs;
  if (sinceSweep_ >= kSweepMs) {
    sinceSweep_ = 0;
    try {
      std::vector<std::string> faults;
      rooms_.adopt(store_.load(), faults);
      for (const std::string& fault : faults) std::cerr << "serve: Redis: set aside " << fault << std::endl;
    } catch (const std::exception& e) {
      std::cerr << "serve: " << e.what() << std::endl;
    }
  }
  renewal_.expires_after(std::chrono::milliseconds(kRenewMs));
  renewal_.async_wait([this](boost::system::error_code ec) {
    if (!ec && !stopping_) pass();
  });
}

void Cluster::retry() {
  std::vector<std::pair<net::ConnectionId, std::vector<std::string>>> joins;
  joins.swap(waiting_);
  for (const auto& [id, frames] : joins) {
    rooms_.received(id, frames.front());
    // Still waiting, or in its game now (here or carried): the frames after the join follow it.
    for (std::size_t k = 1; k < frames.size(); ++k) {
      if (remote_.count(id) != 0) {
        toRooms(id, frames[k]);
      } else if (!fromClient(id, frames[k])) {
        rooms_.received(id, frames[k]);
      }
    }
  }
  retries_.expires_after(std::chrono::milliseconds(kRetryMs));
  retries_.async_wait([this](boost::system::error_code ec) {
    if (!ec && !stopping_) retry();
  });
}
