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
//   join   {"t":"join","v":1,"code":C,"name":N,"comp":B,"level":L}  to join or rejoin
//   shot   {"t":"shot","move":M,"disk":D,"x":X,"y":Y}  the guest's choice for the rest M it holds
//   got    {"t":"got","match":K}                 match K's record is written
//   either way
//   beat   {"t":"beat"}                          the heartbeat, every kBeatMs
//   bye    {"t":"bye","reason":R}                leaving; the connection closes after it
//   error  {"t":"error","reason":R}              why the sender closes the connection now
//   host -> guest
//   refused {"t":"refused","reason":R}          a join refused (a wrong code); the connection stays
//   welcome {"t":"welcome","v":1,"side":1,"names":[N0,N1],"move":M,"state":S,"record":Rec|null}
//           the whole match after a join or rejoin, and the last record not yet acknowledged
//   fired  {"t":"fired","move":M,"disk":D,"speed":R,"angle":R,"draws":G}
//           a shot as fired at rest M (deviation included), the numbers the host has drawn after it
//   rest   {"t":"rest","move":M,"state":S,"hash":H}  the whole match where the disks came to rest
//   record {"t":"record","match":K,"lines":L,"hash":H}  match K ended: its two history
//           lines (each ended by "\r\n") and the final state hash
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
// The host admits one guest at a time, the holder of the join code. A wrong
// code is answered with "refused"; a join sooner than kWrongCodePauseMs after
// it, the kMostWrongCodes-th wrong code, or a flood of messages closes the
// connection. Either side drops a connection silent for kDropAfterMs. No guest
// joined: the host's match holds as in a pause, nothing ticks, nothing is
// fired. The guest that joins again gets the whole match and play goes on.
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

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "match/match.h"

namespace net {

struct Message;

// The record of a finished match, as both sides append it to their history files.
struct Record {
  int match = 0;           // 1, 2, ... in the session
  std::string lines;       // two lines, each ended by "\r\n"
  std::uint64_t hash = 0;  // the final state hash
};

inline constexpr int kProtocolVersion = 1;
inline constexpr std::size_t kMostMessageBytes = 4096;
inline constexpr int kPictureSize = 461;  // the board picture, both axes, pixels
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
inline constexpr std::int64_t kWrongCodePauseMs = 1000;  // after each wrong code
inline constexpr int kMostWrongCodes = 5;                // the connection closes at the fifth
inline constexpr int kMostMessagesPerSecond = 50;        // more is a flood and closes it

// ---- join codes -----------------------------------------------------------
// Ten letters of an alphabet without i, l and o (24 letters: 45.8 bits),
// shown in two groups of five, "abcde-fghjk".
inline constexpr int kCodeLetters = 10;
std::string newJoinCode(std::random_device& random);
// The code as shown to a person: "abcde-fghjk".
std::string shownJoinCode(const std::string& code);
// The code as typed: case, blanks and dashes do not count. Nothing when it is no code.
std::optional<std::string> normalJoinCode(std::string_view typed);

// ---- the history record of a networked match ------------------------------
// The name a side has in the record: "Comp N l:L" for the computer, else the player's.
std::string displayName(const MatchState& state, int side, const std::string& playerName);
// "date | time", in the C library's short date and time formats.
std::string dateAndTimeNow();
// The two lines of the record of the match that `winner` has just won.
std::string historyRecord(const MatchState& state, const std::string names[2], std::uint8_t winner,
                          const std::string& dateAndTime);

using ConnectionId = std::uint64_t;

// ---- the host -------------------------------------------------------------
struct HostOptions {
  std::string code;    // the normal form of the join code (newJoinCode)
  std::string name;    // side 0's player
  MatchOptions match;  // side 0's computer and level, the random factor, who begins; side 1's come with the join
  // Called for the record's date and time when a match ends.
  std::function<std::string()> dateAndTime = dateAndTimeNow;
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

 protected:
  ~HostEvents() = default;
};

// The host's end: holds the authority match, admits the guest, checks and
// fires its shots, and tells it every shot and every rest. The match belongs
// to the caller (the form's, or a server's beside this session) and is ticked
// only through tick(). A server keeps one session per join code.
class HostSession {
 public:
  HostSession(Match& match, HostOptions options, HostEvents& events);

  // ---- the transport's side ----
  void connected(ConnectionId connection);
  void received(ConnectionId connection, std::string_view frame);
  void disconnected(ConnectionId connection);
  // The time now on a monotonic clock, in milliseconds; call it often (every tick will do).
  void timePassed(std::int64_t nowMs);

  // ---- the host player's side ----
  // While no guest is joined the match holds: nothing ticks, nothing is fired.
  bool holding() const { return guest_ == 0; }
  // Whether side 0 may shoot now: a guest joined, every disk at rest, side 0 to move.
  bool canShoot() const;
  // Fires side 0's shot of disk `disk` released at (X, Y); false when it may not.
  bool shoot(int disk, int X, int Y);
  // One tick of the match unless it holds. Returns whether the disks came to rest.
  bool tick();
  // The host leaves: every connection is told and closed.
  void leave(const std::string& reason);

  const Match& match() const { return match_; }
  const std::string& guestName() const { return names_[1]; }
  int matchNumber() const { return matchNumber_; }
  // The rests so far, which names the one a shot is fired at.
  std::int64_t move() const { return move_; }

 private:
  struct Connection {
    std::int64_t lastHeard = 0;
    std::int64_t pausedUntil = 0;  // after a wrong code
    int wrongCodes = 0;
    std::int64_t secondStart = 0;  // the flood count's second
    std::int64_t countedMove = 0;  // and rest
    int messages = 0;
  };
  void onJoin(ConnectionId id, Connection& c, const Message& m);
  void onShot(ConnectionId id, const Message& m);
  void fire(int disk, int X, int Y);
  // Closes the connection with an error naming `reason`.
  void refuse(ConnectionId id, const std::string& reason);
  void sendToGuest(const std::string& frame);
  void startMatch();

  Match& match_;
  HostOptions options_;
  HostEvents& events_;
  std::map<ConnectionId, Connection> connections_;
  ConnectionId guest_ = 0;  // 0: none
  std::string names_[2];
  bool guestComp_ = false;
  std::int8_t guestLevel_ = 0;
  bool started_ = false;   // the first match starts when the first guest joins
  std::int64_t move_ = 0;  // rests so far
  int matchNumber_ = 1;
  std::optional<Record> unacknowledgedRecord_;  // the last match's, until the guest has it
  std::int64_t now_ = 0;
  std::int64_t lastBeat_ = 0;
};

// ---- the guest ------------------------------------------------------------
struct GuestOptions {
  std::string code;
  std::string name;   // side 1's player
  bool comp = false;  // side 1 played by the computer at `level`
  int level = 0;
};

class GuestEvents {
 public:
  virtual void send(const std::string& frame) = 0;
  virtual void close(const std::string& reason) = 0;
  // A join refused (a wrong code); the connection stays open for another.
  virtual void refused(const std::string& /*reason*/) {}
  // Admitted (again): the mirror holds the host's whole match.
  virtual void welcomed(const std::string& /*hostName*/) {}
  // The session ends: the host refused, left or fell silent, or a message failed its checks.
  virtual void ended(const std::string& /*reason*/) {}
  virtual void fired(int /*disk*/) {}
  virtual void rested() {}
  // The host's record of match `number`, to append to the history file, and its final state hash.
  virtual void matchEnded(int /*number*/, const std::string& /*record*/, std::uint64_t /*hash*/) {}

 protected:
  ~GuestEvents() = default;
};

// The guest's end: a mirror of the host's match. It animates each shot the
// host fires with its own ticks, then takes the host's resting position,
// counting the rests where its own differed.
class GuestSession {
 public:
  GuestSession(Match& mirror, GuestOptions options, GuestEvents& events);
  ~GuestSession();

  // ---- the transport's side ----
  void connected();  // sends the join
  void received(std::string_view frame);
  void disconnected();
  void timePassed(std::int64_t nowMs);

  // ---- the guest player's side ----
  bool welcomed() const { return welcomed_; }
  // Whether side 1 may shoot now: the mirror at rest where the host rests, side 1 to move, no shot sent.
  bool canShoot() const;
  // Sends side 1's choice; the shot moves when the host fires it. False when it may not.
  bool shoot(int disk, int X, int Y);
  // Whether the mirror's disks move on its own ticks: a shot or a set-up under way.
  bool animating() const;
  // One tick of the mirror while it is animating, then what waited for its rest.
  // Returns whether it came to rest.
  bool tick();
  // The guest leaves: the host is told and the connection closed.
  void leave(const std::string& reason);

  const Match& match() const { return mirror_; }
  const std::string& hostName() const { return hostName_; }
  // The host's rest the mirror stands on, which a shot names.
  std::int64_t move() const { return move_; }
  // Rests the mirror reached by itself and compared with the host's, and those that differed.
  std::int64_t restsCompared() const { return restsCompared_; }
  std::int64_t corrections() const { return corrections_; }

 private:
  void end(const std::string& reason, bool tellHost);
  void welcome(const Message& m);
  void takeRecord(const Record& record);
  // Takes the messages that waited for the mirror to rest, in order, until one must wait again.
  void drain();

  Match& mirror_;
  GuestOptions options_;
  GuestEvents& events_;
  bool connected_ = false;
  bool welcomed_ = false;
  bool shotSent_ = false;
  std::string hostName_;
  std::int64_t move_ = -1;        // the host's rest the mirror stands on
  bool ownRest_ = false;          // the mirror came to rest by itself and waits for the host's
  std::vector<Message> waiting_;  // shots, rests and records that came while the mirror moved, oldest first
  std::int64_t restsCompared_ = 0;
  std::int64_t corrections_ = 0;
  int lastRecord_ = 0;
  std::int64_t now_ = 0;
  std::int64_t lastHeard_ = 0;
  std::int64_t lastBeat_ = 0;
};

}  // namespace net
