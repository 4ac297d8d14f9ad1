// The server's games: a lobby that creates games and hands joins to them, and
// a HostSession for each game, which does every check of a match.
#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>
#include <vector>

#include "net/messages.h"
#include "net/net.h"

namespace net {

// Reduces an address to the network that guesses and created games are counted against: the first
// three bytes for IPv4, the first four 16-bit groups for IPv6. Text that parses as neither comes
// back unchanged, so connections with an empty address share one key.
std::string networkPrefix(std::string_view address) {
  const std::string text(address);
  unsigned char bytes[16];
  char shown[64];
  if (inet_pton(AF_INET, text.c_str(), bytes) == 1) {
    std::snprintf(shown, sizeof shown, "%u.%u.%u.0/24", bytes[0], bytes[1], bytes[2]);
    return shown;
  }
  if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    // An IPv4 address mapped into IPv6 starts with eight zero bytes, so as a /64 all mapped
    // addresses would fall into one network. It is counted by its last four bytes as IPv4 instead,
    // and gets the same key as the plain form.
    if (std::equal(bytes, bytes + 12, kMapped)) {
      std::snprintf(shown, sizeof shown, "%u.%u.%u.0/24", bytes[12], bytes[13], bytes[14]);
      return shown;
    }
    // The shift binds tighter than the or, so each pair of bytes makes one group: 0x20 and 0x01
    // give 2001.
    std::snprintf(shown, sizeof shown, "%x:%x:%x:%x::/64", bytes[0] << 8 | bytes[1], bytes[2] << 8 | bytes[3],
                  bytes[4] << 8 | bytes[5], bytes[6] << 8 | bytes[7]);
    return shown;
  }
  return text;
}

// One game with its match, its session and its watchers. The session calls back through
// HostEvents, and these methods queue what it says in the outbox of Rooms, so nothing leaves
// before flush. The match is declared before the session because the session's constructor is
// handed it.
struct Rooms::Game final : HostEvents {
  Rooms& rooms;
  Match match;
  HostSession session;
  // When the game was last added, joined or shot in, on the clock of now_; timePassed removes the
  // game once this lies more than idleMs back.
  std::int64_t touched = 0;
  std::string creatorAddress;  // none for a game read back from a saved state
  std::string watchCode;       // the code of its watch link, which seats nobody
  std::set<ConnectionId> watchers;
  // -1 while the game has started or its creator is seated; timePassed sets and clears it.
  std::int64_t aloneSince = -1;  // since when nobody has joined and its creator is gone

  Game(Rooms& r, HostOptions options) : rooms(r), session(match, std::move(options), *this) {}

  const std::string& code() const { return session.code(); }
  void send(ConnectionId id, const std::string& frame) override { rooms.sendLater(id, frame); }
  // With the peer erased, a later disconnected() for this connection finds nothing and does not
  // reach the session a second time.
  void close(ConnectionId id, const std::string& reason) override {
    // The session has let the connection go: it is no one's now.
    rooms.peers_.erase(id);
    rooms.closeLater(id, reason);
  }
  // Only the code is noted. However often a game changes within one call, flush writes it once, in
  // its final state.
  void changed() override { rooms.changed_.insert(code()); }
  void joined(const std::string& name, bool again) override {
    touched = rooms.now_;
    rooms.eventLater("joined " + code() + (again ? " again: " : ": ") + name);
    welcomeWatchers();
    rooms.tellWatchers(*this);
  }
  void left(const std::string& reason) override {
    rooms.eventLater("left " + code() + ": " + reason);
    welcomeWatchers();
  }
  // Watchers get what the players get, and the names and the match again at each join and leave.
  void toPlayers(const std::string& frame) override {
    for (const ConnectionId id : watchers) rooms.sendLater(id, frame);
  }
  std::string watchWelcome() const {
    const std::string names[2] = {session.name(0), session.name(1)};
    return watchWelcomeFrame(names, session.move(), match.state());
  }
  void welcomeWatchers() {
    if (watchers.empty()) return;
    const std::string frame = watchWelcome();
    for (const ConnectionId id : watchers) rooms.sendLater(id, frame);
  }
  void fired(int /*disk*/) override {
    touched = rooms.now_;
    ++rooms.shots_;
  }
  // The event shows what follows the record's first line break, without its last two characters:
  // "a\r\nb\r\n" gives "b".
  void matchEnded(int number, const std::string& record, std::uint64_t /*hash*/) override {
    const std::string winner = record.substr(record.find("\r\n") + 2);
    rooms.eventLater("ended " + code() + " match " + std::to_string(number) + ": " +
                     winner.substr(0, winner.size() - 2));
  }
  // A shot or a set-up comes to rest at once: nobody watches the server's board.
  // A shot rests within its most steps and a set-up in one tick; the bound keeps
  // one call of the server finite whatever a match does.
  void runToRest() {
    // Stops as soon as the match rests or the session holds. The count starts at 0 and includes
    // the bound, so a bound of 2N allows at most 2N + 1 ticks.
    for (int ticks = 0; match.state().moving && !session.holding() && ticks <= 2 * kMostStepsOfAShot; ++ticks) {
      session.tick();
    }
  }
};

// One call from the transport: whatever it changed is kept before anything is sent.
class Rooms::Call {
 public:
  // Calls nest, as when received() opens a connection through connected(). The count lets only the
  // outermost one flush, when the whole change is made.
  explicit Call(Rooms& rooms) : rooms_(rooms) { ++rooms_.calls_; }
  ~Call() {
    if (--rooms_.calls_ == 0) rooms_.flush();
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

 private:
  Rooms& rooms_;
};

Rooms::Rooms(RoomLimits limits, RoomEvents& events) : limits_(limits), events_(events) {}

// Defined here, where Game is complete, because destroying the unique_ptrs in games_ needs the
// whole type.
Rooms::~Rooms() = default;

void Rooms::sendLater(ConnectionId id, const std::string& frame) { outbox_.push_back({id, frame, false}); }
void Rooms::closeLater(ConnectionId id, const std::string& reason) { outbox_.push_back({id, reason, true}); }
// Connection 0 marks a line for the event log, and flush tests for it first, so a real connection
// must not have the id 0. Sends, closes and events share one queue and keep their order.
void Rooms::eventLater(const std::string& line) { outbox_.push_back({0, line, false}); }

// Writes to the store first, then empties the outbox. A removal or a write that fails stays in its
// set for the next flush, while a game lost to another server is dropped. Without a store both
// sets are just cleared.
void Rooms::flush() {
  if (store_ != nullptr) {
    for (auto it = removed_.begin(); it != removed_.end();) {
      if (store_->forget(*it)) {
        it = removed_.erase(it);
      } else {
        events_.storeFailed(store_->fault());
        ++it;
      }
    }
    // Collected first, because loseGame erases from changed_, which the loop below is walking.
    std::vector<std::string> lost;
    for (auto it = changed_.begin(); it != changed_.end();) {
      const auto game = games_.find(*it);
      // A code whose game is gone has nothing left to write, so its entry is simply dropped.
      if (game == games_.end() || store_->keep(*it, lineOf(*game->second))) {
        it = changed_.erase(it);
      } else if (store_->lost()) {
        // Another server plays it now: nothing of what happened here may reach anyone.
        lost.push_back(*it);
        it = changed_.erase(it);
      } else {
        // Kept changed, so the next call tries again; the players are told all the same.
        events_.storeFailed(store_->fault());
        ++it;
      }
    }
    // Has to run before the outbox is taken below: it strikes out frames queued for the lost
    // game's connections and queues their closes.
    for (const std::string& code : lost) loseGame(code);
  } else {
    changed_.clear();
    removed_.clear();
  }
  // The transport may call back from inside a send or a close: that call sends its own.
  std::vector<Outgoing> out;
  // Sending from a separate list leaves outbox_ empty for a call that comes back in, and keeps
  // that call from growing the vector being walked.
  out.swap(outbox_);
  for (const Outgoing& o : out) {
    if (o.connection == 0) {
      events_.gameEvent(o.text);
    } else if (o.close) {
      events_.close(o.connection, o.text);
    } else {
      events_.send(o.connection, o.text);
    }
  }
}

// Starts the clocks of a new connection: timePassed measures the stay in the lobby from since and
// silence from lastHeard.
void Rooms::connected(ConnectionId id, const std::string& address) {
  const Call call(*this);
  Peer& peer = peers_[id];
  peer.address = address;
  peer.since = now_;
  peer.check.lastHeard = now_;
  peer.check.secondStart = now_;
}

// Must follow connected(), as an unknown id is ignored. The reason is both the mark and the text
// the connection is later closed with, so an empty one sets no limit.
void Rooms::onlyRejoins(ConnectionId id, const std::string& reason) {
  if (const auto it = peers_.find(id); it != peers_.end()) it->second.onlyRejoin = reason;
}

void Rooms::disconnected(ConnectionId id) {
  const Call call(*this);
  const auto it = peers_.find(id);
  if (it == peers_.end()) return;
  if (it->second.watching) {
    dropWatcher(id, "");
    return;
  }
  // The pointer is copied out before the erase destroys the peer. The peer goes first, so whatever
  // the session calls back no longer finds this connection.
  Game* game = it->second.game;
  peers_.erase(it);
  if (game != nullptr) game->session.disconnected(id);
}

void Rooms::received(ConnectionId id, std::string_view frame) {
  const Call call(*this);
  if (peers_.find(id) == peers_.end()) connected(id);
  Peer& peer = peers_[id];
  // Tested before the game pointer, because a watcher has a game too and its frames must not reach
  // the session as a player's.
  if (peer.watching) {
    fromWatcher(id, peer, frame);
    return;
  }
  if (peer.game == nullptr) {
    inLobby(id, peer, frame);
    return;
  }
  Game& game = *peer.game;
  // The session may close this connection, which erases the peer through Game::close. From here on
  // only the game is used, not peer.
  game.session.received(id, frame);
  game.runToRest();
}

// Erases the peer, so a caller's Peer reference is dead afterwards and it has to return without
// touching it. The error frame is queued ahead of the close, so it goes out first.
void Rooms::closeLobby(ConnectionId id, const std::string& reason) {
  peers_.erase(id);
  sendLater(id, errorFrame(reason));
  closeLater(id, reason);
}

// Handles a connection that has no game yet. The checks run in order: flood, form, connection
// limit, message type, pause after a wrong code, protocol version. Only then is a create, watch or
// join acted on. As the limit comes before the heartbeat test, a connection over a limit is closed
// even for a heartbeat.
void Rooms::inLobby(ConnectionId id, Peer& peer, std::string_view frame) {
  if (const std::optional<std::string> flood = peer.check.heard(now_, 0)) {
    closeLobby(id, *flood);
    return;
  }
  std::string fault;
  const std::optional<Message> m = parseMessage(frame, Sender::kGuest, fault);
  if (!m) {
    closeLobby(id, fault);
    return;
  }
  // Over a limit, a connection is kept only to take its own seat back, with its first message.
  if (!peer.onlyRejoin.empty() && !takesSeatBack(*m)) {
    closeLobby(id, std::string(peer.onlyRejoin));  // a copy: the peer goes first
    return;
  }
  if (m->type == Message::kBeat) return;
  if (m->type == Message::kBye || m->type == Message::kError) {
    closeLobby(id, "the player left: " + m->reason);
    return;
  }
  if (m->type != Message::kJoin && m->type != Message::kCreate && m->type != Message::kWatch) {
    closeLobby(id, "a message before the join");
    return;
  }
  if (now_ < peer.check.pausedUntil) {
    closeLobby(id, "a join within a second of a wrong code");
    return;
  }
  if (m->version != kProtocolVersion) {
    closeLobby(id, "protocol version " + std::to_string(m->version) + " is not spoken here");
    return;
  }
  if (m->type == Message::kCreate) {
    create(id, peer, *m);
    return;
  }
  if (m->type == Message::kWatch) {
    watch(id, peer, *m);
    return;
  }
  // Read before the join, since the join may erase the peer. The count afterwards leaves out a
  // connection that was relayed elsewhere or closed by the session, so seatTakenBack reports only
  // one still held here.
  const bool overALimit = !peer.onlyRejoin.empty();
  if (joinFromLobby(id, peer, *m, frame) && overALimit && peers_.count(id) != 0) events_.seatTakenBack(id);
}

bool Rooms::Allowance::spent(std::int64_t nowMs, int most, double perMs) {
  if (left < 0) {
    left = most;
  } else {
    left = std::min<double>(most, left + static_cast<double>(nowMs - at) * perMs);
  }
  // Moves on at every look, or the same time would be credited twice.
  at = nowMs;
  return left < 1;
}

// Says why no guess may be made now, or nothing if one may. It refills but takes nothing;
// wrongGuess does the taking, so a right code costs no guess.
std::string Rooms::guessesSpent(const Peer& peer) {
  Allowance& network = wrongCodes_[networkPrefix(peer.address)];
  // Both refilled, whichever is spent.
  const bool networkSpent = network.spent(now_, kWrongCodesPerPrefix, 1.0 / kWrongCodeEveryMs);
  const bool serverSpent = serverWrongCodes_.spent(now_, kWrongCodesAtOnce, kWrongCodesPerSecond / 1000.0);
  if (networkSpent) return "too many wrong codes from your network; try again in a minute";
  if (serverSpent) return "too many wrong codes at this server; try again in a moment";
  return "";
}

// Charges the network, the server and the connection itself. Both callers run guessesSpent first,
// which brings the allowances up to date. The peer may be gone on return.
void Rooms::wrongGuess(ConnectionId id, Peer& peer) {
  wrongCodes_[networkPrefix(peer.address)].take();
  serverWrongCodes_.take();
  if (const std::optional<std::string> closing = peer.check.wrongCode(now_)) {
    closeLobby(id, *closing);
  } else {
    sendLater(id, refusedFrame("wrong code"));
  }
}

// Changes nothing, so it can be asked before the join is acted on. It looks only at games held
// here, and a join without a secret never passes.
bool Rooms::takesSeatBack(const Message& m) const {
  if (m.type != Message::kJoin || m.secret.empty()) return false;
  const std::optional<std::string> code = normalJoinCode(m.code);
  const auto it = code ? games_.find(*code) : games_.end();
  return it != games_.end() && it->second->session.holdsSecret(m.secret);
}

// Returns true when the join was handed on, to a session here or to another server through
// shared_, and false when it was refused or put off. The peer may be gone either way.
bool Rooms::joinFromLobby(ConnectionId id, Peer& peer, const Message& m, std::string_view frame) {
  const std::optional<std::string> code = normalJoinCode(m.code);
  auto it = code ? games_.find(*code) : games_.end();
  // No code is looked at once the guesses are spent, so none can be guessed; a
  // seat's own player still comes back with its secret, which cannot be guessed.
  if (const std::string spent = guessesSpent(peer); !spent.empty() && !takesSeatBack(m)) {
    closeLobby(id, spent);
    return false;
  }
  if (it == games_.end() && shared_ != nullptr && code) {
    StoredGame kept;
    // A relayed connection leaves peers_ without being closed. For kLater the peer stays in the
    // lobby and nothing is sent. For kHere the stored game is read in and looked up again; if it
    // can't be read, it is set aside and the join goes on to count as a wrong code.
    switch (shared_->claim(id, *code, frame, kept)) {
      case SharedGames::Claim::kRelayed:
        peers_.erase(id);
        return true;
      case SharedGames::Claim::kLater:
        return false;
      case SharedGames::Claim::kHere: {
        std::string fault;
        if (restoreLine(kept.line, kept.ageMs, fault)) {
          it = games_.find(*code);
        } else {
          store_->setAside(kept, fault);
          events_.storeFailed(kept.name + ": " + fault);
        }
        break;
      }
      case SharedGames::Claim::kNone:
        break;
    }
  }
  if (it == games_.end()) {
    wrongGuess(id, peer);
    return false;
  }
  // The game's session takes the join and every check from here on.
  Game& game = *it->second;
  // Set before the session hears of the join: joined() calls tellWatchers, which finds a game's
  // players by this pointer.
  peer.game = &game;
  game.session.connected(id);
  game.session.received(id, frame);
  game.runToRest();
  return true;
}

void Rooms::create(ConnectionId id, Peer& peer, const Message& m) {
  if (games_.size() >= limits_.mostGames) {
    closeLobby(id, "the server holds too many games");
    return;
  }
  // A connection without an address is not counted here or by network; for it only the limit on
  // all games holds.
  if (!peer.address.empty() && gamesByAddress_[peer.address] >= limits_.mostGamesPerAddress) {
    closeLobby(id, "too many games created from your address");
    return;
  }
  if (!peer.address.empty() && gamesByPrefix_[networkPrefix(peer.address)] >= limits_.mostGamesPerPrefix) {
    closeLobby(id, "too many games created from your network");
    return;
  }
  const std::optional<std::string> name = playerName(m.name);
  if (!name) {
    closeLobby(id, "a name with a control character");
    return;
  }
  HostOptions options = servedOptions();
  // Draws until the code is free among the games here and, with shared games, until take() grants
  // it. The local test comes first, so a code in use here is not asked for.
  do {
    options.code = newJoinCode(random_);
  } while (games_.count(options.code) != 0 || (shared_ != nullptr && !shared_->take(options.code)));
  const std::string watchCode = newWatchCode();
  options.watchCode = watchCode;
  options.site = servesPage;
  options.name = *name;
  options.match = m.options;
  Game& game = addGame(std::make_unique<Game>(*this, std::move(options)));
  // Kept with the game so that forgetCodes later lowers the same two counts that are raised below,
  // even after the creator's connection is gone.
  game.creatorAddress = peer.address;
  game.watchCode = watchCode;
  byWatchCode_[game.watchCode] = game.code();
  if (!peer.address.empty()) {
    ++gamesByAddress_[peer.address];
    ++gamesByPrefix_[networkPrefix(peer.address)];
  }
  // With a fixed seed each new game gets the next number, so a run can be repeated: if one game
  // gets 7, the next gets 8. Otherwise two draws fill the upper and lower 32 bits.
  game.match.generator().seed(seed ? *seed + created_++ : std::uint64_t{random_()} << 32 | random_());
  eventLater("created " + game.code() + ": " + *name);
  peer.game = &game;
  game.session.takeCreator(id);
}

HostOptions Rooms::servedOptions() {
  HostOptions options;
  options.served = true;
  options.dateAndTime = [this] { return dateAndTime(); };
  return options;
}

// Brings the session's clock up to now and files the game under its own code. A game already under
// that code would be replaced, so both callers check that the code is free.
Rooms::Game& Rooms::addGame(std::unique_ptr<Game> game) {
  game->session.timePassed(now_);
  game->touched = now_;
  Game& added = *game;
  games_[added.code()] = std::move(game);
  return added;
}

// Undoes what create and restoreLine entered for the game. Counts that reach zero are erased, so
// the maps don't fill with addresses that have no game. A restored game has no creator address and
// lowers no count.
void Rooms::forgetCodes(const Game& game) {
  byWatchCode_.erase(game.watchCode);
  const std::string& address = game.creatorAddress;
  if (!address.empty() && --gamesByAddress_[address] <= 0) gamesByAddress_.erase(address);
  if (!address.empty() && --gamesByPrefix_[networkPrefix(address)] <= 0) gamesByPrefix_.erase(networkPrefix(address));
}

// Ends a game for good and has the store forget it. The code is still read after the game is
// erased, so it must not be a reference to the game's own string.
void Rooms::removeGame(const std::string& code, const std::string& why) {
  const auto it = games_.find(code);
  if (it == games_.end()) return;
  it->second->session.leave(why);
  // A copy, because dropWatcher erases from the game's own set.
  const std::set<ConnectionId> watchers = it->second->watchers;
  for (const ConnectionId id : watchers) {
    sendLater(id, byeFrame(why));
    dropWatcher(id, why);
  }
  forgetCodes(*it->second);
  eventLater("ended " + code + ": " + why);
  games_.erase(it);
  changed_.erase(code);
  removed_.insert(code);
}

void Rooms::timePassed(std::int64_t nowMs) {
  const Call call(*this);
  now_ = nowMs;
  // Codes are gathered first and removed after the loop, since removeGame erases from games_.
  std::vector<std::string> idle, abandoned;
  for (auto& [code, game] : games_) {
    game->session.timePassed(nowMs);
    if (now_ - game->touched > limits_.idleMs) idle.push_back(code);
    // Created and left before anyone joined: nobody is coming back to it soon.
    if (game->session.started() || game->session.seated(0)) {
      game->aloneSince = -1;
    } else if (game->aloneSince < 0) {
      game->aloneSince = now_;
    } else if (now_ - game->aloneSince > kAbandonedMs) {
      abandoned.push_back(code);
    }
  }
  for (const std::string& code : idle) {
    removeGame(code, "nobody played for " + std::to_string(limits_.idleMs / 60000) + " minutes");
  }
  for (const std::string& code : abandoned) {
    if (games_.count(code) != 0) removeGame(code, "its creator left before anyone joined");
  }
  // No peer is in both lists, so each one in the second is still there when its reason is read
  // after the first list is closed.
  std::vector<ConnectionId> waiting, overALimit;
  for (const auto& [id, peer] : peers_) {
    if (peer.game != nullptr) continue;
    if (!peer.onlyRejoin.empty() && now_ - peer.since > kRejoinWithinMs) {
      overALimit.push_back(id);
    } else if (now_ - peer.since > kLobbyMs) {
      waiting.push_back(id);
    }
  }
  for (const ConnectionId id : waiting) {
    closeLobby(id, "no create or join within " + std::to_string(kLobbyMs / 1000) + " s");
  }
  for (const ConnectionId id : overALimit) closeLobby(id, std::string(peers_.at(id).onlyRejoin));
  std::vector<ConnectionId> silent;
  for (const auto& [id, peer] : peers_) {
    // Players are left out, as their frames go to the session and lastHeard is not renewed here
    // for them. Peers closed above are already gone.
    if ((peer.game == nullptr || peer.watching) && now_ - peer.check.lastHeard > kDropAfterMs) silent.push_back(id);
  }
  for (const ConnectionId id : silent) {
    const std::string reason = "nothing heard for " + std::to_string(kDropAfterMs / 1000) + " s";
    if (peers_[id].watching) {
      sendLater(id, errorFrame(reason));
      dropWatcher(id, reason);
    } else {
      closeLobby(id, reason);
    }
  }
  if (now_ - lastBeat_ >= kBeatMs) {
    lastBeat_ = now_;
    // A network that has made no guess for so long that its allowance is full again is forgotten.
    for (auto it = wrongCodes_.begin(); it != wrongCodes_.end();) {
      // Works out the refill without storing it. If the most were 5 and one came back each second,
      // 3 left and 2 s of quiet make 5. Erasing a full allowance loses nothing, as a new one
      // starts full.
      const bool full =
          it->second.left + static_cast<double>(now_ - it->second.at) / kWrongCodeEveryMs >= kWrongCodesPerPrefix;
      it = full ? wrongCodes_.erase(it) : std::next(it);
    }
    std::vector<ConnectionId> lobby;
    for (const auto& [id, peer] : peers_) {
      if (peer.game == nullptr || peer.watching) lobby.push_back(id);
    }
    for (const ConnectionId id : lobby) sendLater(id, beatFrame());
  }
}

// Saves how long the game has been idle, not the time itself, so the reader's clock need not agree
// with this one: touched at 60000 and saved at 90000 gives "30000 " and then the session's text.
std::string Rooms::lineOf(const Game& game) const {
  return std::to_string(now_ - game.touched) + " " + game.session.saved(game.watchCode);
}

std::string Rooms::saved() const {
  std::string text;
  for (const auto& [code, game] : games_) text += lineOf(*game) + "\n";
  return text;
}

// Reads back what lineOf wrote. The game is built aside and added after the last check, so a fault
// leaves games_ as it was.
bool Rooms::restoreLine(std::string_view line, std::int64_t ageMs, std::string& fault) {
  const std::size_t blank = line.find(' ');
  // Starts at -1 because from_chars leaves it alone when there are no digits or the number
  // overflows. Both cases then fail the test for a negative idle time.
  std::int64_t idle = -1;
  if (blank == std::string_view::npos ||
      std::from_chars(line.data(), line.data() + blank, idle).ptr != line.data() + blank || idle < 0) {
    fault = "no idle time before the game";
    return false;
  }
  auto game = std::make_unique<Game>(*this, servedOptions());
  if (!game->session.restore(line.substr(blank + 1), fault)) return false;
  if (games_.count(game->code()) != 0) {
    fault = "a second game with code " + game->code();
    return false;
  }
  // A game kept before watch links gets one now.
  game->watchCode = watchCodeIn(line.substr(blank + 1)).value_or("");
  // A watch code that another game already uses is replaced as well, so that each code leads to
  // one game.
  if (game->watchCode.empty() || byWatchCode_.count(game->watchCode) != 0) game->watchCode = newWatchCode();
  byWatchCode_[game->watchCode] = game->code();
  // Puts back the time addGame has just set to now. At 100000, with 30000 idle and 5000 spent in
  // the store, touched becomes 65000; a negative age counts as 0.
  addGame(std::move(game)).touched = now_ - idle - std::max<std::int64_t>(ageMs, 0);
  return true;
}

// A bad line is reported with its number and the rest are still read. The last line may lack its
// line break; an empty line counts as a fault.
void Rooms::restore(std::string_view text, std::vector<std::string>& faults) {
  int lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    std::string fault;
    if (!restoreLine(line, 0, fault)) faults.push_back("line " + std::to_string(lineNumber) + ": " + fault);
  }
  spreadBeats();
}

void Rooms::spreadBeats() {
  std::vector<Game*> all;
  for (auto& [code, game] : games_) all.push_back(game.get());
  spreadBeats(all);
}

void Rooms::spreadBeats(const std::vector<Game*>& games) {
  std::int64_t index = 0;
  const auto count = static_cast<std::int64_t>(games.size());
  // Spaces the beats evenly over one period, so restored games don't all send at once: with a
  // period of 8000 and four games, 0, 2000, 4000 and 6000. With no games the loop body, and so the
  // division, is not reached.
  for (Game* game : games) game->session.nextBeatIn(index++ * kBeatMs / count);
}

void Rooms::keepIn(GameStore& store, std::vector<std::string>& faults) {
  // Set before adopt, which hands unreadable games back to the store. Only the pointer is kept, so
  // the store must outlive its use here.
  store_ = &store;
  adopt(store.load(), faults);
}

void Rooms::adopt(const std::vector<StoredGame>& games, std::vector<std::string>& faults) {
  const Call call(*this);
  // The codes already held, so that only newly read games get their beats moved and are marked for
  // writing.
  std::set<std::string> before;
  for (const auto& [code, game] : games_) before.insert(code);
  for (const StoredGame& kept : games) {
    std::string fault;
    if (restoreLine(kept.line, kept.ageMs, fault)) continue;
    faults.push_back(kept.name + ": " + fault);
    store_->setAside(kept, fault);
  }
  std::vector<Game*> added;
  for (const auto& [code, game] : games_) {
    if (before.count(code) == 0) added.push_back(game.get());
  }
  spreadBeats(added);
  // Each game is kept under its own code now, whatever it was read from.
  for (const Game* game : added) changed_.insert(game->code());
}

std::vector<std::string> Rooms::codes() const {
  std::vector<std::string> codes;
  for (const auto& [code, game] : games_) codes.push_back(code);
  return codes;
}

void Rooms::lose(const std::vector<std::string>& codes) {
  const Call call(*this);
  for (const std::string& code : codes) loseGame(code);
}

// Lets go of a game that another server now has. Unlike removeGame it doesn't tell the session to
// leave and doesn't add to removed_, which would make flush erase the stored game from under its
// new holder.
void Rooms::loseGame(const std::string& code) {
  const auto it = games_.find(code);
  if (it == games_.end()) return;
  Game* game = it->second.get();
  std::set<ConnectionId> connections;
  for (const auto& [id, peer] : peers_) {
    if (peer.game == game) connections.insert(id);
  }
  // What this server would have told them of the game is not its word any more.
  std::erase_if(outbox_, [&](const Outgoing& o) { return !o.close && connections.count(o.connection) != 0; });
  for (const ConnectionId id : connections) {
    if (peers_[id].watching) --watching_;
    peers_.erase(id);
    closeLater(id, "the game moved to another server; rejoin with your code");
  }
  forgetCodes(*game);
  eventLater("moved " + code + " to another server");
  games_.erase(it);
  changed_.erase(code);
}

// ---- watchers ----------------------------------------------------------------

std::string Rooms::newWatchCode() {
  std::string code;
  do {
    code = newJoinCode(random_);
  } while (byWatchCode_.count(code) != 0 || games_.count(code) != 0);
  return code;
}

void Rooms::watch(ConnectionId id, Peer& peer, const Message& m) {
  const std::optional<std::string> code = normalJoinCode(m.code);
  const auto found = code ? byWatchCode_.find(*code) : byWatchCode_.end();
  // A watch code is a guess at a game as a join code is: the same allowances, pause and count.
  if (const std::string spent = guessesSpent(peer); !spent.empty()) {
    closeLobby(id, spent);
    return;
  }
  if (found == byWatchCode_.end()) {
    wrongGuess(id, peer);
    return;
  }
  // The entry is sure to have its game, as forgetCodes drops the watch code whenever a game is
  // erased.
  Game& game = *games_.at(found->second);
  if (static_cast<int>(game.watchers.size()) >= limits_.mostWatchersPerGame) {
    closeLobby(id, "the game has " + std::to_string(limits_.mostWatchersPerGame) + " watchers, as many as it takes");
    return;
  }
  if (watching_ >= limits_.mostWatchers) {
    closeLobby(id, "the server holds too many watchers");
    return;
  }
  // The watcher limits are tested after the code proved right, so a refusal for lack of room costs
  // no guess. From here on the peer, the game's set and the total change together, and dropWatcher
  // undoes all three.
  peer.game = &game;
  peer.watching = true;
  game.watchers.insert(id);
  ++watching_;
  sendLater(id, game.watchWelcome());
  tellWatchers(game);
}

void Rooms::fromWatcher(ConnectionId id, Peer& peer, std::string_view frame) {
  if (const std::optional<std::string> flood = peer.check.heard(now_, 0)) {
    sendLater(id, errorFrame(*flood));
    dropWatcher(id, *flood);
    return;
  }
  std::string fault;
  const std::optional<Message> m = parseMessage(frame, Sender::kGuest, fault);
  std::string reason;
  if (!m) {
    reason = fault;
  } else if (m->type == Message::kBye || m->type == Message::kError) {
    dropWatcher(id, "the watcher left: " + m->reason);
    return;
  } else if (m->type != Message::kBeat && m->type != Message::kGot) {
    reason = "a watcher takes no seat and fires no shot";
  }
  // Heartbeats and kGot need no answer. In the other cases the error frame is queued before
  // dropWatcher queues the close.
  if (reason.empty()) return;
  sendLater(id, errorFrame(reason));
  dropWatcher(id, reason);
}

// The watcher's connection is no one's now; with a reason it is closed too.
void Rooms::dropWatcher(ConnectionId id, const std::string& reason) {
  const auto it = peers_.find(id);
  if (it == peers_.end() || !it->second.watching) return;
  // The game is taken from the peer before the peer is erased. The players are told last, when the
  // set is already one smaller.
  Game& game = *it->second.game;
  peers_.erase(it);
  game.watchers.erase(id);
  --watching_;
  if (!reason.empty()) closeLater(id, reason);
  tellWatchers(game);
}

// The players hear how many watch, in the heartbeat's frame, which a client before watchers reads past.
void Rooms::tellWatchers(Game& game) {
  const std::string frame = beatFrame(static_cast<int>(game.watchers.size()));
  for (const auto& [id, peer] : peers_) {
    // A connection can have this game set before the session has given it a side; it is passed
    // over until it has one.
    if (peer.game == &game && !peer.watching && game.session.sideOf(id) >= 0) sendLater(id, frame);
  }
}

}  // namespace net
