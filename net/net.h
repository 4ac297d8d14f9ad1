// A match played over a connection: the messages, their checks, and the two
// ends of a networked match. The host's match is the truth; the guest mirrors
// it. No sockets and no Qt: a front end (the game, the tool, a server, the
// page) carries the frames and the time and shows what the sessions report.
//
// The protocol. Every message is one WebSocket text frame holding one JSON
// object of at most kMostMessageBytes bytes, its type in "t". Reals go as
// C hexadecimal floating strings ("0xc.90fdaa22168c235p-2"), which read back
// to the same bits; 64-bit numbers (state hash, numbers drawn) as 16 hex digits.
//
//   guest -> host
//   join   {"t":"join","v":1,"code":C,"name":N,"comp":B,"level":L}  to join an empty seat (side 1
//          first), or with "side":S (0 or 1) that empty seat; with "secret":K as well, to take
//          back the seat K is the secret of, held or dropped
//   create {"t":"create","v":1,"name":N,"comp":B,"level":L,"rnd":R,"rndcomponly":B,"randomfirst":B}
//          to a server: a new game with these options, the creator on side 0
//   shot   {"t":"shot","move":M,"disk":D,"x":X,"y":Y}  the guest's choice for the rest M it holds
//   got    {"t":"got","match":K}                 match K's record is written
//   watch  {"t":"watch","v":1,"code":W}          to a server: follow the game of watch code W, seated nowhere
//   either way
//   beat   {"t":"beat"}                          the heartbeat, every kBeatMs; a server's to the
//          players of a game says "watchers":N, how many watch it, when that changes;
//          "held":H ("none", "pause" or "options") from a player says what holds its own
//          view of the match still, from the host what holds the other player's: sent at
//          once when that changes and in every heartbeat while something holds it. An end
//          that does not know "held" (or one of its values) reads past it: its player is
//          not told, and nobody hears of its pauses
//   bye    {"t":"bye","reason":R}                leaving; the connection closes after it
//   error  {"t":"error","reason":R}              why the sender closes the connection now
//   host -> guest
//   refused {"t":"refused","reason":R}          a join refused (a wrong code); the connection stays
//   created {"t":"created","code":C,"watch":W,"site":B}  the new game's code, before its welcome;
//           its watch code, and whether the server serves the page (so the game has links)
//   welcome {"t":"welcome","v":1,"side":S,"names":[N0,N1],"move":M,"state":S,"record":Rec|null}
//           the whole match after a join or rejoin, the side the player holds, and the
//           last record it has not acknowledged; in a served game "alone":true while the
//           other seat is empty, and again without it when the other player (re)joins;
//           "secret":K in the welcome that gives a player a seat it did not own before, to that
//           player alone: the seat's secret, 32 hex digits, which it takes the seat back with
//           to a watcher {"t":"welcome","v":1,"watch":true,...} without "side", again at each
//           join and leave, followed by every fired, rest and record the players get
//   fired  {"t":"fired","move":M,"disk":D,"speed":R,"angle":R,"draws":G}
//           a shot as fired at rest M (deviation included), the numbers the host has drawn after it
//   rest   {"t":"rest","move":M,"state":S,"hash":H}  the whole match where the disks came to rest
//   record {"t":"record","match":K,"lines":L,"hash":H}  match K ended: its two history
//           lines (each ended by "\r\n") and the final state hash; a guest writes it only
//           for a match whose end its own mirror reached, with that hash, winner and names
//   S, a whole state: {"disks":[[x,y,speed,angle,alive] x 16], "turn", "shotlost":[a,b],
//     "battlelost":[a,b], "row":[a,b], "comp":[b,b], "skill":[l,l], "rnd", "rndcomponly",
//     "beginner", "steps", "moving", "outcome":[kind,winner], "draws":G}
//   Of the host's generator only the count of numbers drawn is sent, which the
//   state hash holds: its state would let the guest foresee its shots' deviation.
//
// Checks, before a message touches a match: the size, valid JSON, a known
// type for the direction, every field present with its type and in range (a
// disk of the sender's own side that is on the board, a release point within
// reach of the board picture, a turn that is the sender's, finite reals). A message that
// fails closes its connection with an "error" naming the fault; the match stays
// as it was. A shot for an earlier rest (sent before a reconnection) is stale
// and dropped without a word; one for a later rest is a fault.
//
// A host seats one player a side. The join code admits to an empty seat
// only; a seat once taken is its player's, whose secret alone takes it back
// after a drop, and whose connection alone may acknowledge its records. The
// seat is given up when its player says goodbye or is closed for a fault. A
// wrong code or a wrong secret is answered with "refused"; a join sooner than
// kWrongCodePauseMs after it, the kMostWrongCodes-th of them, or a flood of
// messages closes the connection. An older client, which sends no secret,
// joins an empty seat as before but cannot take a held one back. Either side drops a connection silent for
// kDropAfterMs. A seat empty: the host's match holds as in a pause, nothing ticks, nothing is fired (a shot sent
// meanwhile is dropped). The player that joins again gets the whole match and play goes on.
//
// A front end drives a session so: it hands over every frame and close of the
// connection, and the time at least every tick; it ticks the match only
// through the session's tick() (every 5 ms to animate it, or in a loop), and
// fires its own side's shots through the session's shoot(). The sessions'
// matches are the caller's (a form's match with its observer, or a server's
// beside its session); the session starts each match itself, the first when
// the guest first joins and the next as soon as one ends, so a front end that
// hears matchEnded appends the record and starts nothing. The guest's own
// computer chooses with a generator of its own, never the mirror's, which
// only counts the numbers the host drew.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "match/board_picture.h"
#include "match/match.h"

namespace net {

struct Message;

// The record of a finished match, as both sides append it to their history files.
struct Record {
  int match = 0;           // 1, 2, ... in the session
  std::string lines;       // two lines, each ended by "\r\n"
  std::uint64_t hash = 0;  // the final state hash
};

// What holds a player's own view of the match still: nothing, a pause, or
// the options open. The match goes on at the host; the other player is told.
enum class Held { kNothing, kPaused, kOptions };

inline constexpr int kProtocolVersion = 1;
inline constexpr std::size_t kMostMessageBytes = 4096;
// A connection cuts off a frame longer than this, bytes. A message over its
// limit but within this one reaches the session, which refuses it with the
// reason; the widest welcome, the largest message sent, is far within both.
inline constexpr std::size_t kMostFrameBytes = 2 * kMostMessageBytes;
// A release point lies within a picture's width of the picture on both axes,
// pixels: a computer's aim or a drag may end off the picture, as near an edge.
inline constexpr int kLowestRelease = -kPictureSize;
inline constexpr int kHighestRelease = 2 * kPictureSize - 1;
inline bool releaseInReach(int X, int Y) {
  return X >= kLowestRelease && X <= kHighestRelease && Y >= kLowestRelease && Y <= kHighestRelease;
}
inline constexpr std::size_t kMostNameBytes = 40;
inline constexpr std::int64_t kBeatMs = 2000;            // milliseconds between heartbeats
inline constexpr std::int64_t kDropAfterMs = 10000;      // silence that drops a connection
inline constexpr std::int64_t kWelcomeWithinMs = 10000;  // a join or create with no welcome so long fails
inline constexpr std::int64_t kWrongCodePauseMs = 1000;  // after each wrong code
inline constexpr int kMostWrongCodes = 5;                // the connection closes at the fifth
inline constexpr int kMostMessagesPerSecond = 50;        // more is a flood and closes it

// ---- join codes -----------------------------------------------------------
// Ten letters of an alphabet without i, l and o (23 letters: 45.2 bits),
// shown in two groups of five, "abcde-fghjk".
inline constexpr int kCodeLetters = 10;
std::string newJoinCode(std::random_device& random);
// The code as shown to a person: "abcde-fghjk".
std::string shownJoinCode(const std::string& code);
// The code as typed: case, blanks and dashes do not count. Nothing when it is no code.
std::optional<std::string> normalJoinCode(std::string_view typed);

// ---- seat secrets ------------------------------------------------------------
inline constexpr std::size_t kSecretBytes = 16;  // 128 bits of the system's entropy, sent as 32 hex digits
std::string newSeatSecret();
// The SHA-256 digest of a secret, 64 hex digits: what a host keeps and saves of it.
std::string secretDigest(std::string_view secret);
// Two digests compared in a time that does not depend on where they differ.
bool sameDigest(std::string_view a, std::string_view b);

// ---- the history record of a networked match ------------------------------
// The name a side has in the record: "Comp N l:L" for the computer, else the player's.
std::string displayName(const MatchState& state, int side, const std::string& playerName);
// Today's date and the time of day, in the C library's short date and time formats.
std::array<std::string, 2> dateAndTimeNow();
// The two lines of the record of the match that `winner` has just won, as a local match's.
std::string historyRecord(const MatchState& state, const std::string names[2], std::uint8_t winner,
                          const std::array<std::string, 2>& dateAndTime);

using ConnectionId = std::uint64_t;

// What the host keeps of each connection for its checks: the silence, the pause
// after a wrong code, and the count of messages for the flood check.
struct Connection {
  std::int64_t lastHeard = 0;
  std::int64_t pausedUntil = 0;  // after a wrong code
  int wrongCodes = 0;
  std::int64_t secondStart = 0;  // the flood count's second
  std::int64_t countedMove = 0;  // and rest
  int messages = 0;
  // A message heard at `nowMs` while the match stands at rest `move`: the fault when it makes a flood.
  std::optional<std::string> heard(std::int64_t nowMs, std::int64_t move);
  // A join with a wrong code: the fault when it closes the connection, else nothing and a pause.
  std::optional<std::string> wrongCode(std::int64_t nowMs);
};

// ---- the host -------------------------------------------------------------
struct HostOptions {
  std::string code;    // the normal form of the join code (newJoinCode)
  std::string name;    // side 0's player
  MatchOptions match;  // side 0's computer and level, the random factor, who begins; side 1's come with the join
  // A served game: side 0 is a connection too, the creator's (takeCreator), and
  // the match holds while either seat is empty.
  bool served = false;
  // A served game's watch code and whether its server serves the page, for "created".
  std::string watchCode;
  bool site = false;
  // Called for the record's date and time when a match ends.
  std::function<std::array<std::string, 2>()> dateAndTime = dateAndTimeNow;
};

// What the host's session does and tells. Calls come inside the session's own
// calls, on the thread that drives it.
class HostEvents {
 public:
  virtual void send(ConnectionId connection, const std::string& frame) = 0;
  // The session is done with the connection: close it, with `reason` in its close frame.
  virtual void close(ConnectionId connection, const std::string& reason) = 0;
  virtual void joined(const std::string& /*name*/, bool /*again*/) {}
  virtual void left(const std::string& /*reason*/) {}
  // A shot was fired on the host's match, by either side.
  virtual void fired(int /*disk*/) {}
  // The disks rest after a shot or a set-up; the side to move is the match's turn.
  virtual void rested() {}
  // Match `number` (1, 2, ...) ended: its record, to append to the history file,
  // and its final state hash. The session then starts the next match.
  virtual void matchEnded(int /*number*/, const std::string& /*record*/, std::uint64_t /*hash*/) {}
  // What holds the guest's view still changed (a hosted game's host is told).
  virtual void otherHeld(Held /*held*/) {}
  // What a restart must keep changed: a seat taken or given up, a rest, a record kept or acknowledged.
  virtual void changed() {}
  // A frame that went to every seated player: a shot fired, a rest, a record.
  virtual void toPlayers(const std::string& /*frame*/) {}

 protected:
  ~HostEvents() = default;
};

// The host's end: holds the authority match, seats the players, checks and
// fires their shots, and tells them every shot and every rest. The match belongs
// to the caller (the form's, or a server's beside this session) and is ticked
// only through tick(). A server keeps one session per join code.
//
// A hosted game seats its host on side 0 and a joiner on side 1; a served game
// seats remote players on both sides. A join with the code alone takes an empty
// seat that nobody owns, side 1 first; a seat someone owns is refused ("that
// side is taken") unless the join carries that seat's secret, which takes it
// back even from a connection not yet noticed gone.
class HostSession {
 public:
  HostSession(Match& match, HostOptions options, HostEvents& events);

  // ---- the transport's side ----
  void connected(ConnectionId connection);
  void received(ConnectionId connection, std::string_view frame);
  void disconnected(ConnectionId connection);
  // The time now on a monotonic clock, in milliseconds; call it often (every tick will do).
  void timePassed(std::int64_t nowMs);
  // The next heartbeat goes out `ms` after the time now, then every kBeatMs.
  void nextBeatIn(std::int64_t ms);
  // A served game: seats the connection that created it on side 0 and tells it
  // "created" and its welcome; the match is set up again when side 1 first joins.
  void takeCreator(ConnectionId connection);

  // ---- the host player's side ----
  // While a seat is empty the match holds: nothing ticks, nothing is fired.
  bool holding() const;
  // Whether side 0 may shoot here now: a hosted game, a guest joined, every disk at rest, side 0 to move.
  bool canShoot() const;
  // Fires side 0's shot of disk `disk` released at (X, Y); false when it may not.
  bool shoot(int disk, int X, int Y);
  // One tick of the match unless it holds. Returns whether the disks came to rest.
  bool tick();
  // The host leaves: every connection is told and closed.
  void leave(const std::string& reason);
  // What holds the host player's own view still (a hosted game's side 0): the guest is told.
  void hold(Held held);

  const Match& match() const { return match_; }
  const std::string& code() const { return options_.code; }
  const std::string& guestName() const { return names_[1]; }
  const std::string& name(int side) const { return names_[side]; }
  // The side whose seat the connection holds, or -1.
  int sideOf(ConnectionId connection) const;
  // Whether side 1 has joined since the game began, and whether a side's seat has a connection now.
  bool started() const { return started_; }
  bool seated(int side) const { return seats_[side] != 0; }
  // Whether `secret` is one of the seats' secrets.
  bool holdsSecret(std::string_view secret) const;
  int matchNumber() const { return matchNumber_; }
  // The rests so far, which names the one a shot is fired at.
  std::int64_t move() const { return move_; }

  // Everything a served game needs to go on elsewhere (a JSON object, the
  // match's state and its generator bit for bit), and a session made from it:
  // false, with the fault, when the text is not such a game.
  std::string saved() const;
  // The same with the game's watch code beside, as a server keeps it (watchCodeIn reads it back).
  std::string saved(const std::string& watchCode) const;
  bool restore(std::string_view text, std::string& fault);

 private:
  std::string savedText(const std::string* watchCode) const;
  void onJoin(ConnectionId id, Connection& c, const Message& m);
  void onShot(int side, ConnectionId id, const Message& m);
  void fire(int disk, int X, int Y);
  // Closes the connection with an error naming `reason`.
  void refuse(ConnectionId id, const std::string& reason);
  // The seat's player is gone; `release` when it gave the seat up (a goodbye, a fault).
  void emptySeatOf(ConnectionId id, const std::string& reason, bool release);
  // Closes the connection for `reason`, its seat kept for its owner (a drop).
  void drop(ConnectionId id, const std::string& reason);
  int freeSeat(int wanted) const;
  // `secret`: a seat's new secret, for its player alone.
  void welcome(int side, const std::string& secret = "");
  void sendToPlayers(const std::string& frame);
  void startMatch();
  // Side `side`'s view is held by `held` now: the other side's player is told.
  void setHeld(int side, Held held);
  // The heartbeat for `id`, with what holds the other player's view while something does.
  std::string beatFor(ConnectionId id) const;

  Match& match_;
  HostOptions options_;
  HostEvents& events_;
  std::map<ConnectionId, Connection> connections_;
  ConnectionId seats_[2] = {0, 0};  // 0: empty (side 0 of a hosted game: its host)
  std::string owners_[2];           // the digest of each seat's secret; empty: nobody owns it
  std::string names_[2];
  bool comp_[2] = {false, false};
  std::int8_t level_[2] = {0, 0};
  bool started_ = false;   // the first match starts when side 1 first joins
  std::int64_t move_ = 0;  // rests so far
  int matchNumber_ = 1;
  std::optional<Record> unacknowledged_[2];          // the last match's record, until each side has it
  Held held_[2] = {Held::kNothing, Held::kNothing};  // what holds each seated player's view still
  std::int64_t now_ = 0;
  std::int64_t lastBeat_ = 0;
};

// ---- the guest ------------------------------------------------------------
struct GuestOptions {
  std::string code;
  std::string name;   // this side's player
  bool comp = false;  // this side played by the computer at `level`
  int level = 0;
  // When set, connected() creates a game on a server with these options (the
  // creator's side 0: its computer and level are comp[0] and skill[0]) instead of joining one.
  std::optional<MatchOptions> create = std::nullopt;
  // A seat held before, as a page kept it over a reload: connected() takes back
  // side `side` of game `code` with its secret.
  int side = -1;
  std::string secret = "";
  // When set, connected() follows the game whose watch code is `code`, seated
  // nowhere: it mirrors every shot and rest and never shoots.
  bool watch = false;
};

class GuestEvents {
 public:
  virtual void send(const std::string& frame) = 0;
  virtual void close(const std::string& reason) = 0;
  // A join refused (a wrong code); the connection stays open for another.
  virtual void refused(const std::string& /*reason*/) {}
  // The server created the game: its code, in normal form, for the other player.
  virtual void created(const std::string& /*code*/) {}
  // Admitted (again): the mirror holds the host's whole match; the name is the other side's player's.
  virtual void welcomed(const std::string& /*otherName*/) {}
  // The session ends: the host refused, left or fell silent, or a message failed its checks.
  virtual void ended(const std::string& /*reason*/) {}
  virtual void fired(int /*disk*/) {}
  virtual void rested() {}
  // How many watch the game changed, to `watchers` (0: nobody watches any more).
  virtual void watchersChanged(int /*watchers*/) {}
  // The host's record of match `number`, to append to the history file, and its final state hash.
  virtual void matchEnded(int /*number*/, const std::string& /*record*/, std::uint64_t /*hash*/) {}
  // What holds the other player's view still changed: a pause, the options, or nothing any more.
  virtual void otherHeld(Held /*held*/) {}

 protected:
  ~GuestEvents() = default;
};

// The guest's end: a mirror of the host's match. It animates each shot the
// host fires with its own ticks, then takes the host's resting position,
// counting the rests where its own differed. It plays the side its welcome
// names: 1 after a join, 0 after a create. Once welcomed, connected() on a new
// connection rejoins: it sends the join with the code and side of its seat.
class GuestSession {
 public:
  GuestSession(Match& mirror, GuestOptions options, GuestEvents& events);
  ~GuestSession();

  // ---- the transport's side ----
  void connected();  // sends the join, or the create
  void received(std::string_view frame);
  void disconnected();
  void timePassed(std::int64_t nowMs);

  // ---- the guest player's side ----
  bool welcomed() const { return welcomed_; }
  // The side this session plays, as the last welcome said.
  int side() const { return side_; }
  // Whether the last welcome said the other seat was empty: a served game
  // waiting for its second player, or for one who dropped to come back.
  bool alone() const { return alone_; }
  // The game's code in normal form (a created game's, once the server told it;
  // a watcher's, the watch code).
  const std::string& code() const { return options_.code; }
  // The secret of the seat this session holds, once a welcome gave it; never to be shown or logged.
  const std::string& secret() const { return options_.secret; }
  // A created game's watch code, once the server told it, and whether that server serves the page.
  const std::string& watchCode() const { return watchCode_; }
  bool servesPage() const { return servesPage_; }
  bool watching() const { return options_.watch; }
  // The players' names, as the last welcome gave them.
  const std::string& name(int side) const { return names_[side]; }
  // How many watch the game, as the server last said (0 until it says).
  int watchers() const { return watchers_; }
  // Whether its side may shoot now: not alone, the mirror at rest where the host rests, its side to move, no shot sent.
  bool canShoot() const;
  // Sends its side's choice; the shot moves when the host fires it. False when it may not.
  bool shoot(int disk, int X, int Y);
  // Whether the mirror's disks move on its own ticks: a shot or a set-up under way.
  bool animating() const;
  // One tick of the mirror while it is animating, then what waited for its rest.
  // Returns whether it came to rest.
  bool tick();
  // The guest leaves: the host is told and the connection closed.
  void leave(const std::string& reason);
  // What holds this player's own view still: the host is told at once, and
  // again after a rejoin; the other player hears of it.
  void hold(Held held);
  // What holds the other player's view still, as the host last said.
  Held otherHeld() const { return otherHeld_; }

  const Match& match() const { return mirror_; }
  // The other side's player.
  const std::string& hostName() const { return hostName_; }
  // The host's rest the mirror stands on, which a shot names.
  std::int64_t move() const { return move_; }
  // Rests the mirror reached by itself and compared with the host's, and those that differed.
  std::int64_t restsCompared() const { return restsCompared_; }
  std::int64_t corrections() const { return corrections_; }
  // Records the host sent that this side never saw the match reach (none ended
  // so, or not with that winner, those names or that final state): never written.
  std::int64_t recordsRefused() const { return recordsRefused_; }

 private:
  void end(const std::string& reason, bool tellHost);
  void welcome(const Message& m);
  void takeRecord(const Record& record);
  // Whether `record` is the one of a match end the mirror reached, as this side would write it.
  bool sawRecord(const Record& record) const;
  // Keeps the host's rest `rest` if it ends a match.
  void noteEnding(const Message& rest);
  // Before a welcome or a goodbye: drops what waited for the board, keeping its
  // match ends, and returns its records.
  std::vector<Record> skipWaiting();
  // Takes the messages that waited for the mirror to rest, in order, until one must wait again.
  void drain();

  Match& mirror_;
  GuestOptions options_;
  Held held_ = Held::kNothing;
  Held otherHeld_ = Held::kNothing;
  GuestEvents& events_;
  bool connected_ = false;
  bool welcomed_ = false;
  bool everWelcomed_ = false;  // so a new connection rejoins the seat
  int side_ = 1;               // a creator plays side 0 from the start, a joiner side 1
  bool alone_ = false;
  bool shotSent_ = false;
  std::string hostName_;
  std::string names_[2];
  std::string watchCode_;
  bool servesPage_ = false;
  int watchers_ = 0;
  std::int64_t move_ = -1;        // the host's rest the mirror stands on
  bool ownRest_ = false;          // the mirror came to rest by itself and waits for the host's
  std::vector<Message> waiting_;  // shots, rests and records that came while the mirror moved, oldest first
  std::int64_t restsCompared_ = 0;
  std::int64_t corrections_ = 0;
  std::int64_t recordsRefused_ = 0;
  int lastRecord_ = 0;
  // The last match ends the mirror reached, with the host's hash of each, newest last: a record must be one of them.
  std::vector<std::pair<MatchState, std::uint64_t>> endings_;
  std::int64_t now_ = 0;
  std::int64_t lastHeard_ = 0;
  std::int64_t connectedAt_ = 0;  // when the connection that waits for its welcome opened
  std::int64_t lastBeat_ = 0;
};

// ---- the server's rooms ----------------------------------------------------
struct RoomLimits {
  std::size_t mostGames = 5000;
  int mostGamesPerAddress = 64;          // games held that connections from one address created
  std::int64_t idleMs = 60 * 60 * 1000;  // a game untouched so long is removed
  int mostWatchersPerGame = 100;         // watchers of one game at once
  std::size_t mostWatchers = 5000;       // watchers of all games at once
  int mostGamesPerPrefix = 256;          // and from one network (networkPrefix)
};

// The network an address belongs to, as limits count it: its /24 for IPv4, its
// /64 for IPv6 (an IPv4 address mapped into IPv6 counts as IPv4); the address
// itself when it is neither.
std::string networkPrefix(std::string_view address);

// A connection that has neither created nor joined a game within so long is closed, milliseconds.
inline constexpr std::int64_t kLobbyMs = 5000;
// One taken over a limit only to take its seat back (Rooms::onlyRejoins) has so long for it, milliseconds.
inline constexpr std::int64_t kRejoinWithinMs = 2000;
// A game nobody has joined is removed once its creator has been gone so long, milliseconds.
inline constexpr std::int64_t kAbandonedMs = 2 * 60 * 1000;
// Wrong codes, each a guess at a game: a network may make kWrongCodesPerPrefix
// in a burst and one every kWrongCodeEveryMs after; the whole server
// kWrongCodesAtOnce in a burst and kWrongCodesPerSecond after. Beyond either,
// a join by code alone is turned away unseen; a join with a seat's secret still
// takes its seat. With 5,000 games held among 23^10 codes a hit takes
// 23^10 / 5,000 / 20 = 4.1e8 s, 13 years on average at the server's rate.
inline constexpr int kWrongCodesPerPrefix = 10;
inline constexpr std::int64_t kWrongCodeEveryMs = 6000;
inline constexpr int kWrongCodesAtOnce = 100;
inline constexpr int kWrongCodesPerSecond = 20;

// Where a server keeps its games, so that a process killed at any moment
// loses none: each game's line (Rooms::saved()'s) under its code, replaced
// whole at every change. A file per game, a database and a shared store alike.
struct StoredGame {
  std::string name;  // where it was kept: the game's code, or another name for a person to find it by
  std::string line;
  std::int64_t ageMs = 0;  // since it was kept, milliseconds: added to its idle time
};

class GameStore {
 public:
  virtual std::vector<StoredGame> load() = 0;
  // False, with fault() saying why, when the game could not be kept or forgotten.
  virtual bool keep(const std::string& code, const std::string& line) = 0;
  virtual bool forget(const std::string& code) = 0;
  // A kept game that is no game, with the reason: put where it stays for a person to read, never removed.
  virtual void setAside(const StoredGame& game, const std::string& reason) = 0;
  virtual const std::string& fault() const = 0;
  // Whether the change last refused was refused because another server owns the game now.
  virtual bool lost() const { return false; }

 protected:
  ~GameStore() = default;
};

// Games that several servers share through one store, each game owned by one
// server at a time: a join for a game that another server holds is carried
// there, and a game whose owner is gone is taken over from its last rest.
class SharedGames {
 public:
  enum class Claim {
    kNone,     // no server holds a game by that code
    kHere,     // this server owns it now: `game` is its kept line
    kRelayed,  // its owner took the join: the connection is carried there from now on
    kLater,    // its owner does not answer and its lease has not run out yet: the join is tried again soon
  };
  virtual Claim claim(ConnectionId connection, const std::string& code, std::string_view join, StoredGame& game) = 0;
  // A new game's code, taken for this server: false when a game by it exists anywhere.
  virtual bool take(const std::string& code) = 0;

 protected:
  ~SharedGames() = default;
};

class RoomEvents {
 public:
  virtual void send(ConnectionId connection, const std::string& frame) = 0;
  virtual void close(ConnectionId connection, const std::string& reason) = 0;
  // One line for each game event: created, joined, left, ended.
  virtual void gameEvent(const std::string& line) = 0;
  // The store failed to keep a change (the game goes on; it is tried again at the next change).
  virtual void storeFailed(const std::string& /*fault*/) {}
  // A connection taken over a limit (Rooms::onlyRejoins) has taken its seat back: a player like any other now.
  virtual void seatTakenBack(ConnectionId /*connection*/) {}

 protected:
  ~RoomEvents() = default;
};

// Many served games, each a HostSession named by its code. A connection is
// first in the lobby, where a "create" makes a game and a "join" with a code
// hands it to that game's session, which does every other check. A fired shot
// and a set-up run to rest at once: the server shows no board. With a store,
// every change of a game is kept before anything of it is sent: the frames of
// each call wait until the store has its games.
class Rooms {
 public:
  Rooms(RoomLimits limits, RoomEvents& events);
  ~Rooms();

  // `address` names where the connection comes from, for the limit of games an address creates.
  void connected(ConnectionId connection, const std::string& address = "");
  // A connection taken over a limit, in the room kept for rejoins: its first
  // message must take back a seat with the seat's secret, else it is closed with `reason`.
  void onlyRejoins(ConnectionId connection, const std::string& reason);
  void received(ConnectionId connection, std::string_view frame);
  void disconnected(ConnectionId connection);
  // The time now on a monotonic clock, in milliseconds: heartbeats, silent connections, idle games.
  void timePassed(std::int64_t nowMs);

  std::size_t games() const { return games_.size(); }
  // Every game as a line of text, and the games read back from such text; a
  // line that is no game is skipped, its fault in `faults`. A line holds the
  // milliseconds since the game was last touched (created, joined or shot
  // in), a blank, and HostSession::saved()'s JSON object: "code", "names",
  // "comp" and "level" of both seats, "rnd", "rndcomponly", "randomfirst",
  // "started", "move" (rests so far), "match" (its number), "records" (each
  // side's record not yet acknowledged, or null), "owners" (the SHA-256 digest
  // of each seat's secret as 64 hex digits, or null for a seat nobody owns;
  // a line without it is of a server before seats had owners), "state" (the protocol's
  // state S, reals as hexadecimal floating strings) and "generator" (its
  // state and replay seed as 16 hex digits; null for none).
  std::string saved() const;
  void restore(std::string_view text, std::vector<std::string>& faults);
  // Takes back every game of `store`, sets aside what is no game (its fault in
  // `faults`, by the name it was kept under) and keeps every change there from now on.
  void keepIn(GameStore& store, std::vector<std::string>& faults);
  // Games of the store taken over by this server (their owner is gone), as keepIn reads them.
  void adopt(const std::vector<StoredGame>& games, std::vector<std::string>& faults);
  // Joins for games this server does not hold are asked of `shared` (after keepIn).
  void shareWith(SharedGames& shared) { shared_ = &shared; }
  // Games another server owns now: their connections here are closed without a
  // word of leaving, so that their players rejoin them there; nothing is kept.
  void lose(const std::vector<std::string>& codes);
  std::vector<std::string> codes() const;
  // Shots fired since the start.
  std::uint64_t shots() const { return shots_; }
  // For tests and the date of the records: when set, the clock text of each record.
  std::function<std::array<std::string, 2>()> dateAndTime = dateAndTimeNow;
  // Whether the server serves the page, which a created game's creator is told (its links).
  bool servesPage = false;
  // For tests: the n-th game created here has its generator seeded with seed + n (none: at random).
  std::optional<std::uint64_t> seed;
  std::size_t watchers() const { return watching_; }

 private:
  struct Game;
  struct Peer {
    Connection check;      // while in the lobby, and while it watches
    Game* game = nullptr;  // the game it joined, created or watches
    bool watching = false;
    std::string address;
    std::int64_t since = 0;  // when it came
    std::string onlyRejoin;  // why it may do nothing else, when it came over a limit
  };
  void watch(ConnectionId id, Peer& peer, const Message& m);
  void fromWatcher(ConnectionId id, Peer& peer, std::string_view frame);
  void dropWatcher(ConnectionId id, const std::string& reason);
  void tellWatchers(Game& game);
  std::string newWatchCode();
  // Guesses left, refilled with time: a network's wrong codes, and the server's.
  struct Allowance {
    double left = -1;  // -1: full
    std::int64_t at = 0;
    bool spent(std::int64_t nowMs, int most, double perMs);
    void take() { left -= 1; }
  };
  // Why a guess at a code is turned away unread (the network's or the server's wrong codes are spent), or empty.
  std::string guessesSpent(const Peer& peer);
  // A code that names no game: counted against both, then the pause or the close.
  void wrongGuess(ConnectionId id, Peer& peer);
  // A join with the secret of a seat of the game it names.
  bool takesSeatBack(const Message& m) const;
  bool joinFromLobby(ConnectionId id, Peer& peer, const Message& m, std::string_view frame);
  void inLobby(ConnectionId id, Peer& peer, std::string_view frame);
  void create(ConnectionId id, Peer& peer, const Message& m);
  void closeLobby(ConnectionId id, const std::string& reason);
  HostOptions servedOptions();
  Game& addGame(std::unique_ptr<Game> game);
  void removeGame(const std::string& code, const std::string& why);
  // A game gone from this server: its watch code and its creator's counts go with it.
  void forgetCodes(const Game& game);
  // The game of one saved line, idle for `ageMs` more than it says; false with the fault when it is none.
  bool restoreLine(std::string_view line, std::int64_t ageMs, std::string& fault);
  // Games read back together would all beat at once: their beats are spread over the beat interval.
  void spreadBeats();
  void spreadBeats(const std::vector<Game*>& games);
  std::string lineOf(const Game& game) const;
  // Frames and event lines wait in the outbox while a call runs; the
  // outermost call keeps the changed games in the store, then sends them.
  struct Outgoing {
    ConnectionId connection;  // 0: a game event's line
    std::string text;
    bool close;  // text: the reason
  };
  class Call;
  void sendLater(ConnectionId id, const std::string& frame);
  void closeLater(ConnectionId id, const std::string& reason);
  void eventLater(const std::string& line);
  void flush();

  RoomLimits limits_;
  RoomEvents& events_;
  std::map<std::string, std::unique_ptr<Game>> games_;
  std::map<ConnectionId, Peer> peers_;
  std::map<std::string, int> gamesByAddress_;       // games held, by their creator's address
  std::map<std::string, std::string> byWatchCode_;  // the join code of each game's watch code
  std::size_t watching_ = 0;
  std::map<std::string, int> gamesByPrefix_;     // and by its network
  std::map<std::string, Allowance> wrongCodes_;  // by network
  Allowance serverWrongCodes_;
  std::random_device random_;
  std::int64_t now_ = 0;
  std::int64_t lastBeat_ = 0;
  GameStore* store_ = nullptr;
  SharedGames* shared_ = nullptr;
  std::uint64_t shots_ = 0;
  std::uint64_t created_ = 0;
  void loseGame(const std::string& code);
  std::set<std::string> changed_, removed_;  // games to keep or forget, by code
  std::vector<Outgoing> outbox_;
  int calls_ = 0;  // calls under way, one inside another
};

}  // namespace net
