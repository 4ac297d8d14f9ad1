// The messages of net.h as values: each read from a frame whole and checked,
// or refused with the fault named; and each written as a frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "match/match.h"
#include "net/net.h"

namespace net {

enum class Sender { kGuest, kHost };

struct Message {
  enum Type {
    kJoin,
    kCreate,
    kShot,
    kGot,
    kBeat,
    kBye,
    kError,
    kWelcome,
    kRefused,
    kCreated,
    kFired,
    kRest,
    kRecord,
    kWatch
  } type = kBeat;
  int version = 0;               // join, create, welcome
  std::string code, name;        // join, create; code: created
  std::string secret;            // join, welcome: a seat's secret, or empty
  bool comp = false;             // join, create
  int level = 0;                 // join, create
  int side = -1;                 // join (-1: none given), welcome
  bool alone = false;            // welcome: the other seat is empty
  MatchOptions options;          // create: the random factor, its switch, who begins
  std::int64_t move = 0;         // shot, welcome, fired, rest
  int disk = 0;                  // shot, fired
  int x = 0, y = 0;              // shot
  std::string reason;            // bye, error, refused
  std::string names[2];          // welcome
  MatchState state;              // welcome, rest
  std::optional<Record> record;  // welcome (the last one unacknowledged), record
  Real speed = 0, angle = 0;     // fired
  Generator::State generator;    // fired
  std::uint64_t hash = 0;        // rest
  int match = 0;                 // got
  bool watch = false;            // welcome: to a watcher, who holds no seat (side -1)
  std::string watchCode;         // created: the game's watch code, if the server gave one
  bool site = false;             // created: the server serves the page, so the game has links
  int watchers = -1;             // beat: how many watch the game (-1: not said)
  std::optional<Held> held;      // beat: what holds the sender's view still, or the other player's (host)
};

// The message in `frame` as `sender` may send it, or nothing with `fault` saying why not.
std::optional<Message> parseMessage(std::string_view frame, Sender sender, std::string& fault);

// `side` -1 leaves the side out: the join takes side 1.
// `secret` takes back the seat of `side` that it is the secret of.
std::string joinFrame(const std::string& code, const std::string& name, bool comp, int level, int side = -1,
                      const std::string& secret = "");
std::string createFrame(const std::string& name, const MatchOptions& options);
std::string createdFrame(const std::string& code, const std::string& watchCode = "", bool site = false);
std::string watchFrame(const std::string& watchCode);
std::string shotFrame(std::int64_t move, int disk, int x, int y);
std::string gotFrame(int match);
// `watchers` -1 leaves the count out; `held` nothing leaves it out.
std::string beatFrame(int watchers = -1, std::optional<Held> held = std::nullopt);
std::string byeFrame(const std::string& reason);
std::string errorFrame(const std::string& reason);
std::string refusedFrame(const std::string& reason);
std::string welcomeFrame(int side, const std::string names[2], std::int64_t move, const MatchState& state,
                         const std::optional<Record>& record, bool alone = false, const std::string& secret = "");
// The game as a watcher sees it: both names, the rests so far and the match, no seat.
std::string watchWelcomeFrame(const std::string names[2], std::int64_t move, const MatchState& state);
std::string firedFrame(std::int64_t move, int disk, Real speed, Real angle, const Generator::State& generator);
std::string restFrame(std::int64_t move, const MatchState& state, std::uint64_t hash);
std::string recordFrame(const Record& record);

// The watch code of a saved game's JSON object (HostSession::saved(watchCode)'s).
std::optional<std::string> watchCodeIn(std::string_view savedGame);

// A text from the other end as a terminal or a window may show it: every
// control character, C0 and C1 (an escape sequence's start), as "?".
std::string shownText(std::string_view text);

// A name as the history lines can hold it: printable, without outer blanks, "/", ":" or "|".
std::optional<std::string> playerName(std::string_view text);

}  // namespace net
