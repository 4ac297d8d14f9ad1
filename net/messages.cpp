/*
 * Writes and reads the JSON frames that host and guests exchange, and the text a served game is
 * saved in. An incoming frame goes through parseMessage to read, which looks the type up among
 * those its sender may send and takes the fields through readers that check kind and range; the
 * first Fault thrown ends the reading and becomes the caller's fault text. Outgoing frames are
 * built as a json tree, but a rest's frame is joined as text and must match what the tree would
 * give. Saved games share these readers and writers, so a change to the state's form touches both.
 */
#include "net/messages.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

#include "net/net.h"
#include "options/options.h"

namespace net {

namespace {

using nlohmann::json;

// Reading stops at the first fault, whose text names the field.
struct Fault {
  // Reaches the caller as its fault text. HostSession::received passes that on to refuse, so a
  // player may read it.
  std::string text;
};

// The reference points into the object and holds only as long as the object does.
const json& field(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) throw Fault{std::string("\"") + key + "\" is missing"};
  return *it;
}

// Both bounds are inclusive. A number written with a fraction, such as 3.0, is not an integer to
// the JSON library and is refused. The unsigned comparison casts high, so high must not be
// negative.
std::int64_t integerIn(const json& value, const char* key, std::int64_t low, std::int64_t high) {
  if (!value.is_number_integer()) throw Fault{std::string("\"") + key + "\" is not an integer"};
  // An unsigned value above the signed range reads as negative below, so compare both ways.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high)) {
    throw Fault{std::string("\"") + key + "\" is out of range"};
  }
  const auto v = value.get<std::int64_t>();
  if (v < low || v > high) throw Fault{std::string("\"") + key + "\" is out of range"};
  return v;
}

std::int64_t integerField(const json& object, const char* key, std::int64_t low, std::int64_t high) {
  return integerIn(field(object, key), key, low, high);
}

bool boolIn(const json& value, const char* key) {
  if (!value.is_boolean()) throw Fault{std::string("\"") + key + "\" is not true or false"};
  return value.get<bool>();
}

bool boolField(const json& object, const char* key) { return boolIn(field(object, key), key); }

// The rules a match takes from its creator's options, as a create frame and a saved game carry them.
void putMatchRules(json& o, const MatchOptions& options) {
  o["rnd"] = options.rndfactor;
  o["rndcomponly"] = options.rndcomponly;
  o["randomfirst"] = options.randomFirstTurn;
}
// Reads back the keys putMatchRules writes; the two change together. The computer players and
// their levels are not among the rules and stay as the caller left them.
void readMatchRules(const json& o, MatchOptions& options) {
  options.rndfactor = static_cast<std::int32_t>(integerField(o, "rnd", 0, kHighestRandomFactor));
  options.rndcomponly = boolField(o, "rndcomponly");
  options.randomFirstTurn = boolField(o, "randomfirst");
}

// The limit counts bytes, not characters: a letter outside ASCII takes two or more of them in
// UTF-8.
std::string stringIn(const json& value, const char* key, std::size_t most) {
  if (!value.is_string()) throw Fault{std::string("\"") + key + "\" is not a string"};
  std::string s = value.get<std::string>();
  if (s.size() > most) throw Fault{std::string("\"") + key + "\" is too long"};
  return s;
}

std::string stringField(const json& object, const char* key, std::size_t most) {
  return stringIn(field(object, key), key, most);
}

// A hexadecimal floating string that reads whole to a finite value. It is
// read as a long double, which holds any Real's bits, and then rounded to
// Real: a desktop's 64-bit significand reads into a page's double rounded.
Real realIn(const json& value, const char* key) {
  const std::string s = stringIn(value, key, 40);
  // The sign stands before the prefix, as in "-0x1p+0". The start is at most the string's length,
  // so compare() does not throw on an empty string or a lone "-"; both simply fail the test.
  const std::size_t start = !s.empty() && s[0] == '-' ? 1 : 0;
  if (s.compare(start, 2, "0x") != 0) throw Fault{std::string("\"") + key + "\" is not a hexadecimal real"};
  for (const char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != 'x' && c != 'p' && c != '.' && c != '-' && c != '+') {
      throw Fault{std::string("\"") + key + "\" is not a hexadecimal real"};
    }
  }
  char* end = nullptr;
  const Real v = static_cast<Real>(std::strtold(s.c_str(), &end));
  // strtold stops at the first character it cannot use: "0x1p" reads as 1 and leaves the "p", so
  // the end is compared with the string's end. An exponent too large for the type gives infinity,
  // which the second test refuses.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) {
    throw Fault{std::string("\"") + key + "\" is not a finite hexadecimal real"};
  }
  return v;
}

std::uint64_t hex64In(const json& value, const char* key) {
  const std::string s = stringIn(value, key, 16);
  // Longer strings were already refused by stringIn, so this catches the shorter ones. Capital
  // digits are refused below, since hex64Text writes small ones.
  if (s.size() != 16) throw Fault{std::string("\"") + key + "\" is not 16 hexadecimal digits"};
  std::uint64_t v = 0;
  for (const char c : s) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      throw Fault{std::string("\"") + key + "\" is not 16 hexadecimal digits"};
    }
    // Each digit moves the earlier ones up by four bits. Sixteen digits fill the 64 bits exactly,
    // so nothing is shifted out.
    v = v << 4 | static_cast<std::uint64_t>(digit);
  }
  return v;
}

// Lower-case hexadecimal digits, exactly `digits` of them: a seat's secret, or its digest.
std::string hexDigitsIn(const json& value, const char* key, std::size_t digits) {
  std::string s = stringIn(value, key, digits);
  if (s.size() != digits || s.find_first_not_of("0123456789abcdef") != std::string::npos) {
    throw Fault{std::string("\"") + key + "\" is not " + std::to_string(digits) + " hexadecimal digits"};
  }
  return s;
}

std::string secretIn(const json& value, const char* key) { return hexDigitsIn(value, key, 2 * kSecretBytes); }

// The size must match exactly, so callers may index the result up to that size without a further
// check.
const json& arrayField(const json& object, const char* key, std::size_t size) {
  const json& a = field(object, key);
  if (!a.is_array() || a.size() != size) {
    throw Fault{std::string("\"") + key + "\" is not an array of " + std::to_string(size)};
  }
  return a;
}

// Written as a long double, which holds a Real exactly: every build reads it back to the same bits
// (the state's text below writes its reals the same way).
std::string realText(Real v) {
  char text[64];
  // The leading digit of %La differs between platforms: 1 may come out as "0x1p+0" or "0x8p-3".
  // Both read back as the same value, so compare the numbers and not their texts.
  std::snprintf(text, sizeof text, "%La", static_cast<long double>(v));
  return text;
}

std::string hex64Text(std::uint64_t v) {
  // Sixteen digits and the closing zero. The width in the format keeps leading zeros, which
  // hex64In needs: 255 becomes "00000000000000ff".
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// Only the count of numbers drawn crosses the wire (the state hash holds it):
// the generator's state would let a guest foresee the deviation of its shots.
json drawsJson(const Generator::State& g) { return hex64Text(g.draws); }

Generator::State drawsField(const json& object, const char* key) {
  // The other members keep their defaults. A state read from a frame thus knows how many numbers
  // were drawn, but cannot draw the host's next one.
  Generator::State g;
  g.draws = hex64In(field(object, key), key);
  return g;
}

// stateText writes the same object by hand and stateField reads it, so a key added, renamed or
// dropped here must change in all three. The order of the keys here does not matter, since the
// json object sorts them.
json stateJson(const MatchState& s) {
  json disks = json::array();
  for (int i = 1; i <= kDisks; ++i) {
    const TShar& d = s.disks[i];
    disks.push_back(json::array({realText(d.x), realText(d.y), realText(d.speed), realText(d.angle), d.alive}));
  }
  return json{{"disks", disks},
              {"turn", s.turn},
              {"shotlost", {s.shotlost[0], s.shotlost[1]}},
              {"battlelost", {s.battlelost[0], s.battlelost[1]}},
              {"row", {s.row[0], s.row[1]}},
              {"comp", {s.comp[0], s.comp[1]}},
              {"skill", {s.skill[0], s.skill[1]}},
              {"rnd", s.rndfactor},
              {"rndcomponly", s.rndcomponly},
              {"beginner", s.beginner},
              {"steps", s.shotSteps},
              {"moving", s.moving},
              {"outcome", {static_cast<int>(s.outcome.kind), s.outcome.winner}},
              {"draws", drawsJson(s.generator.saved())}};
}

MatchState stateField(const json& object, const char* key) {
  const json& o = field(object, key);
  if (!o.is_object()) throw Fault{std::string("\"") + key + "\" is not an object"};
  MatchState s;
  const json& disks = arrayField(o, "disks", kDisks);
  for (int i = 1; i <= kDisks; ++i) {
    // Disks count from 1 in the state and from 0 in the array: disk 1 is read from disks[0].
    const json& d = disks[static_cast<std::size_t>(i - 1)];
    if (!d.is_array() || d.size() != 5) throw Fault{"a disk is not an array of 5"};
    TShar& disk = s.disks[i];
    disk.x = realIn(d[0], "x");
    disk.y = realIn(d[1], "y");
    disk.speed = realIn(d[2], "speed");
    disk.angle = realIn(d[3], "angle");
    disk.alive = boolIn(d[4], "alive");
    // realIn has already refused infinities and NaN, so this leaves a finite speed of zero or
    // more.
    if (disk.speed < 0.0L) throw Fault{"a disk's \"speed\" is negative"};
  }
  s.turn = static_cast<std::uint8_t>(integerField(o, "turn", 0, 1));
  // Rows leave 1..8 by one when a line is pushed off the board and the match ends.
  for (int side = 0; side < 2; ++side) {
    const auto k = static_cast<std::size_t>(side);
    s.shotlost[side] = static_cast<std::int32_t>(integerIn(arrayField(o, "shotlost", 2)[k], "shotlost", 0, 8));
    s.battlelost[side] = static_cast<std::int32_t>(integerIn(arrayField(o, "battlelost", 2)[k], "battlelost", 0, 16));
    s.row[side] = static_cast<std::int32_t>(integerIn(arrayField(o, "row", 2)[k], "row", 0, 9));
    s.comp[side] = boolIn(arrayField(o, "comp", 2)[k], "comp");
    s.skill[side] =
        static_cast<std::int8_t>(integerIn(arrayField(o, "skill", 2)[k], "skill", kLowestLevel, kHighestLevel));
  }
  s.rndfactor = static_cast<std::int32_t>(integerField(o, "rnd", 0, 1000));
  s.rndcomponly = boolField(o, "rndcomponly");
  s.beginner = static_cast<std::uint8_t>(integerField(o, "beginner", 0, 1));
  s.shotSteps = static_cast<int>(integerField(o, "steps", 0, kMostStepsOfAShot));
  s.moving = boolField(o, "moving");
  const json& outcome = arrayField(o, "outcome", 2);
  // The range ends at kMatchWon. An outcome with a higher value would be refused here until the
  // bound moves with it.
  s.outcome.kind = static_cast<MatchOutcome::Kind>(integerIn(outcome[0], "outcome", 0, MatchOutcome::kMatchWon));
  s.outcome.winner = static_cast<std::uint8_t>(integerIn(outcome[1], "outcome", 0, 1));
  s.generator.restore(drawsField(o, "draws"));
  return s;
}

// Two lines, each ended by "\r\n", with no other control character.
std::string recordLinesField(const json& object) {
  std::string lines = stringField(object, "lines", kMostMessageBytes);
  int ends = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const auto c = static_cast<unsigned char>(lines[k]);
    // A pair is counted and stepped over whole. A '\r' or '\n' on its own falls to the next branch
    // and is refused as a control character.
    if (c == '\r' && k + 1 < lines.size() && lines[k + 1] == '\n') {
      ++ends;
      ++k;
    } else if (c < 0x20 || c == 0x7f) {
      throw Fault{"\"lines\" holds a control character"};
    }
  }
  // Two line ends are not enough, the second must also close the text: "a\r\nb\r\n" passes, while
  // "a\r\n\r\nb" has two ends and text behind them. A line may be empty.
  if (ends != 2 || lines.size() < 2 || lines.compare(lines.size() - 2, 2, "\r\n") != 0) {
    throw Fault{"\"lines\" is not two lines"};
  }
  return lines;
}

Record recordIn(const json& o) {
  if (!o.is_object()) throw Fault{"\"record\" is not an object"};
  Record r;
  // The upper bound lies well inside int, so counting on from a match number read here does not
  // overflow at once.
  r.match = static_cast<int>(integerField(o, "match", 1, 1 << 30));
  r.lines = recordLinesField(o);
  r.hash = hex64In(field(o, "hash"), "hash");
  return r;
}

json recordJson(const Record& r) { return json{{"match", r.match}, {"lines", r.lines}, {"hash", hex64Text(r.hash)}}; }

// The one table for both directions: heldName writes from it and heldIn reads by it, so a new
// value of Held needs a row here to cross the wire. Without one it would be written as "none".
constexpr std::pair<Held, const char*> kHeldNames[] = {
    {Held::kNothing, "none"}, {Held::kPaused, "pause"}, {Held::kOptions, "options"}};

const char* heldName(Held held) {
  for (const auto& [value, name] : kHeldNames) {
    if (value == held) return name;
  }
  return "none";
}

// An unknown name gives nothing rather than a Fault. The beat then counts as one without a hold,
// and HostSession::received leaves the player's hold as it was.
std::optional<Held> heldIn(const std::string& name) {
  for (const auto& [value, known] : kHeldNames) {
    if (name == known) return value;
  }
  return std::nullopt;
}

// One row for each message type, with who may send it. A frame's type is matched by name and
// sender together, so a "shot" from a host is as unknown as a made-up name.
struct TypeName {
  const char* name;
  Message::Type type;
  bool byGuest, byHost;
};
constexpr TypeName kTypes[] = {
    {"join", Message::kJoin, true, false},       {"create", Message::kCreate, true, false},
    {"shot", Message::kShot, true, false},       {"created", Message::kCreated, false, true},
    {"got", Message::kGot, true, false},         {"beat", Message::kBeat, true, true},
    {"bye", Message::kBye, true, true},          {"error", Message::kError, true, true},
    {"welcome", Message::kWelcome, false, true}, {"refused", Message::kRefused, false, true},
    {"fired", Message::kFired, false, true},     {"rest", Message::kRest, false, true},
    {"record", Message::kRecord, false, true},   {"watch", Message::kWatch, true, false},
};

constexpr std::int64_t kMostMoves = std::int64_t{1} << 50;

// Fills only the fields its message type has; the others keep the defaults of Message. Keys it
// does not know are passed over, so a sender may add one without being refused. A new type needs a
// row in kTypes and a case here.
Message read(const json& o, Sender sender) {
  if (!o.is_object()) throw Fault{"a message is not a JSON object"};
  const std::string type = stringField(o, "t", 16);
  const TypeName* known = nullptr;
  for (const TypeName& t : kTypes) {
    if (type == t.name && (sender == Sender::kGuest ? t.byGuest : t.byHost)) known = &t;
  }
  if (known == nullptr) throw Fault{"unknown message type \"" + type + "\""};
  Message m;
  m.type = known->type;
  switch (m.type) {
    case Message::kJoin:
      // The version is only read here. HostSession::onJoin compares it with its own and refuses a
      // player whose version differs.
      m.version = static_cast<int>(integerField(o, "v", 0, 1 << 30));
      m.code = stringField(o, "code", 64);
      m.name = stringField(o, "name", kMostNameBytes);
      m.comp = boolField(o, "comp");
      m.level = static_cast<int>(integerField(o, "level", kLowestLevel, kHighestLevel));
      // Without the key the field keeps its default. HostSession::onJoin takes a negative side to
      // mean that any free seat will do.
      if (o.contains("side")) m.side = static_cast<int>(integerField(o, "side", 0, 1));
      // Only the length is checked. onJoin compares the secret by its digest, so a misspelt one
      // can end as a wrong guess, which the player may repeat after a pause, instead of a fault
      // that closes the connection.
      if (o.contains("secret")) m.secret = stringField(o, "secret", 2 * kSecretBytes);
      break;
    case Message::kCreate:
      m.version = static_cast<int>(integerField(o, "v", 0, 1 << 30));
      m.name = stringField(o, "name", kMostNameBytes);
      m.comp = boolField(o, "comp");
      m.level = static_cast<int>(integerField(o, "level", kLowestLevel, kHighestLevel));
      // The creator plays side 0, so its choice goes into the match options as well. Side 1's
      // choice comes later, with its own join.
      m.options.comp[0] = m.comp;
      m.options.skill[0] = static_cast<std::int8_t>(m.level);
      readMatchRules(o, m.options);
      break;
    case Message::kCreated:
      m.code = stringField(o, "code", 64);
      if (o.contains("watch")) m.watchCode = stringField(o, "watch", 64);
      if (o.contains("site")) m.site = boolField(o, "site");
      break;
    case Message::kWatch:
      m.version = static_cast<int>(integerField(o, "v", 0, 1 << 30));
      m.code = stringField(o, "code", 64);
      break;
    case Message::kShot:
      m.move = integerField(o, "move", 0, kMostMoves);
      m.disk = static_cast<int>(integerField(o, "disk", 1, kDisks));
      m.x = static_cast<int>(integerField(o, "x", kLowestRelease, kHighestRelease));
      m.y = static_cast<int>(integerField(o, "y", kLowestRelease, kHighestRelease));
      break;
    case Message::kGot:
      m.match = static_cast<int>(integerField(o, "match", 1, 1 << 30));
      break;
    case Message::kBeat:
      if (o.contains("watchers")) m.watchers = static_cast<int>(integerField(o, "watchers", 0, 1 << 30));
      // A value of a later version is read past, as an end before "held" reads past the field.
      if (o.contains("held")) m.held = heldIn(stringField(o, "held", 16));
      break;
    case Message::kBye:
    case Message::kError:
    case Message::kRefused:
      // The reason is the other end's text and is meant to be shown, so control characters are
      // replaced here before it goes any further.
      m.reason = shownText(stringField(o, "reason", 200));
      break;
    case Message::kWelcome: {
      m.version = static_cast<int>(integerField(o, "v", 0, 1 << 30));
      if (o.contains("watch")) m.watch = boolField(o, "watch");
      // A watcher has no seat, so "watch" is read first and decides whether "side" must be there
      // at all.
      m.side = m.watch ? -1 : static_cast<int>(integerField(o, "side", 0, 1));
      if (o.contains("alone")) m.alone = boolField(o, "alone");
      if (o.contains("secret")) m.secret = secretIn(field(o, "secret"), "secret");
      const json& names = arrayField(o, "names", 2);
      for (int side = 0; side < 2; ++side)
        m.names[side] = shownText(stringIn(names[static_cast<std::size_t>(side)], "names", kMostNameBytes));
      m.move = integerField(o, "move", 0, kMostMoves);
      m.state = stateField(o, "state");
      // The key must be present even when there is no record; null stands for none. Leaving it out
      // is a fault.
      const json& record = field(o, "record");
      if (!record.is_null()) m.record = recordIn(record);
      break;
    }
    case Message::kFired:
      m.move = integerField(o, "move", 0, kMostMoves);
      m.disk = static_cast<int>(integerField(o, "disk", 1, kDisks));
      m.speed = realIn(field(o, "speed"), "speed");
      m.angle = realIn(field(o, "angle"), "angle");
      if (m.speed < 0.0L) throw Fault{"\"speed\" is negative"};
      // The speed and angle come from the host ready made, so the guest needs no random number of
      // its own; the count of draws keeps its state in step with the host's hash.
      m.generator = drawsField(o, "draws");
      break;
    case Message::kRest:
      // Starts at 1 where the other moves start at 0: HostSession::tick counts the move up before
      // it makes this frame.
      m.move = integerField(o, "move", 1, kMostMoves);
      m.state = stateField(o, "state");
      // The hash is only read here, not compared with the state that came with it.
      m.hash = hex64In(field(o, "hash"), "hash");
      break;
    case Message::kRecord:
      // A record frame carries the record's keys at its top level beside "t", so the whole object
      // is handed over.
      m.record = recordIn(o);
      break;
  }
  return m;
}

// Gives the text without spaces and with the keys sorted. dump() throws on a string that is not
// valid UTF-8, so the names and reasons given to the frame builders must be valid.
std::string frame(const json& o) { return o.dump(); }

// stateJson(s).dump() written straight out, its keys in the same order: a
// rest's frame and a kept game carry it at every shot, and building the tree
// of the JSON first cost most of a shot's time at the server.
std::string stateText(const MatchState& s) {
  std::string t;
  t.reserve(2048);
  // The key argument carries its own punctuation: the brace or comma before it, the quotes and the
  // colon. The values follow as an array of two.
  const auto pair = [&](const char* key, auto a, auto b) {
    t += key;
    t += '[';
    t += std::to_string(a);
    t += ',';
    t += std::to_string(b);
    t += ']';
  };
  const auto flag = [](bool b) { return b ? "true" : "false"; };
  // The keys go in alphabetical order from here to "turn", because the tree sorts them so. A new
  // key must be put in its sorted place here to keep the two texts equal.
  pair(R"({"battlelost":)", s.battlelost[0], s.battlelost[1]);
  // beginner and turn are single bytes. to_string promotes them to int, so 1 is written as the
  // digit 1 and not as a character with that code.
  t += R"(,"beginner":)" + std::to_string(s.beginner);
  t += R"(,"comp":[)";
  t += flag(s.comp[0]);
  t += ',';
  t += flag(s.comp[1]);
  t += R"(],"disks":[)";
  for (int i = 1; i <= kDisks; ++i) {
    const TShar& d = s.disks[i];
    t += i > 1 ? ",[" : "[";
    for (const Real v : {d.x, d.y, d.speed, d.angle}) {
      char text[64];
      // The quotes and the comma behind the number are part of the format. After the fourth number
      // the comma stands ready for the alive flag, which closes the disk's array.
      const int n = std::snprintf(text, sizeof text, "\"%La\",", static_cast<long double>(v));
      // snprintf returns the length without the closing zero, so exactly the written characters
      // are added. The buffer must stay longer than the longest text, since a cut one would return
      // more than it holds.
      t.append(text, static_cast<std::size_t>(n));
    }
    t += flag(d.alive);
    t += ']';
  }
  // Closes the disks and opens the quotes around the draws; the next line's text begins with the
  // quote that closes them.
  t += R"(],"draws":")" + hex64Text(s.generator.saved().draws);
  t += R"(","moving":)";
  t += flag(s.moving);
  pair(R"(,"outcome":)", static_cast<int>(s.outcome.kind), s.outcome.winner);
  t += R"(,"rnd":)" + std::to_string(s.rndfactor);
  t += R"(,"rndcomponly":)";
  t += flag(s.rndcomponly);
  pair(R"(,"row":)", s.row[0], s.row[1]);
  pair(R"(,"shotlost":)", s.shotlost[0], s.shotlost[1]);
  pair(R"(,"skill":)", static_cast<int>(s.skill[0]), static_cast<int>(s.skill[1]));
  t += R"(,"steps":)" + std::to_string(s.shotSteps);
  t += R"(,"turn":)" + std::to_string(s.turn);
  t += '}';
  return t;
}

}  // namespace

// On success the fault is left as it was; whenever nothing is returned, it says why. The size is
// checked before the parsing, so an overlong frame costs no more than the comparison.
std::optional<Message> parseMessage(std::string_view text, Sender sender, std::string& fault) {
  if (text.size() > kMostMessageBytes) {
    fault = "a message of " + std::to_string(text.size()) + " bytes, over " + std::to_string(kMostMessageBytes);
    return std::nullopt;
  }
  // The last argument turns the parser's exceptions off: broken JSON comes back as a discarded
  // value, tested next.
  const json o = json::parse(text, nullptr, false);
  if (o.is_discarded()) {
    fault = "a message that is not JSON";
    return std::nullopt;
  }
  // The first handler takes what the readers here throw, the second what the JSON library throws
  // by itself, so that neither kind leaves this function.
  try {
    return read(o, sender);
  } catch (const Fault& f) {
    fault = f.text;
  } catch (const json::exception&) {
    fault = "a message of the wrong shape";
  }
  return std::nullopt;
}

std::string joinFrame(const std::string& code, const std::string& name, bool comp, int level, int side,
                      const std::string& secret) {
  json o{{"t", "join"}, {"v", kProtocolVersion}, {"code", code}, {"name", name}, {"comp", comp}, {"level", level}};
  // A negative side or an empty secret leaves its key out. The reader tests for the key, while a
  // side of -1 written out would be refused as out of range.
  if (side >= 0) o["side"] = side;
  if (!secret.empty()) o["secret"] = secret;
  return frame(o);
}

// Only side 0's computer and level are sent, as the creator's own. The options may hold values for
// side 1, but they do not travel.
std::string createFrame(const std::string& name, const MatchOptions& options) {
  json o{
      {"t", "create"}, {"v", kProtocolVersion}, {"name", name}, {"comp", options.comp[0]}, {"level", options.skill[0]}};
  putMatchRules(o, options);
  return frame(o);
}

std::string createdFrame(const std::string& code, const std::string& watchCode, bool site) {
  json o{{"t", "created"}, {"code", code}};
  if (!watchCode.empty()) o["watch"] = watchCode;
  if (site) o["site"] = true;
  return frame(o);
}

std::string watchFrame(const std::string& watchCode) {
  return frame({{"t", "watch"}, {"v", kProtocolVersion}, {"code", watchCode}});
}

std::string shotFrame(std::int64_t move, int disk, int x, int y) {
  return frame({{"t", "shot"}, {"move", move}, {"disk", disk}, {"x", x}, {"y", y}});
}

std::string gotFrame(int match) { return frame({{"t", "got"}, {"match", match}}); }
// A negative count and a missing hold leave their keys out. Held::kNothing is not the same as no
// hold given: it is written as "none" and tells the other end that the pause is over.
std::string beatFrame(int watchers, std::optional<Held> held) {
  json o{{"t", "beat"}};
  if (watchers >= 0) o["watchers"] = watchers;
  if (held) o["held"] = heldName(*held);
  return frame(o);
}
std::string byeFrame(const std::string& reason) { return frame({{"t", "bye"}, {"reason", reason}}); }
std::string errorFrame(const std::string& reason) { return frame({{"t", "error"}, {"reason", reason}}); }
std::string refusedFrame(const std::string& reason) { return frame({{"t", "refused"}, {"reason", reason}}); }

std::string welcomeFrame(int side, const std::string names[2], std::int64_t move, const MatchState& state,
                         const std::optional<Record>& record, bool alone, const std::string& secret) {
  json o{{"t", "welcome"},
         {"v", kProtocolVersion},
         {"side", side},
         {"names", {names[0], names[1]}},
         {"move", move},
         {"state", stateJson(state)},
         {"record", record ? recordJson(*record) : json(nullptr)}};
  if (alone) o["alone"] = true;
  // HostSession::onJoin passes a secret only when the seat had no owner until then. Left out, it
  // tells a returning player nothing new: the secret it holds still counts.
  if (!secret.empty()) o["secret"] = secret;
  return frame(o);
}

// Gives a watcher the same picture as a player but neither side nor secret. The record is written
// as null, because the reader insists on the key.
std::string watchWelcomeFrame(const std::string names[2], std::int64_t move, const MatchState& state) {
  return frame({{"t", "welcome"},
                {"v", kProtocolVersion},
                {"watch", true},
                {"names", {names[0], names[1]}},
                {"move", move},
                {"state", stateJson(state)},
                {"record", nullptr}});
}

// HostSession::fire takes the speed and angle from the disk after the shot is made, so they
// already hold whatever the match did to the aim.
std::string firedFrame(std::int64_t move, int disk, Real speed, Real angle, const Generator::State& generator) {
  return frame({{"t", "fired"},
                {"move", move},
                {"disk", disk},
                {"speed", realText(speed)},
                {"angle", realText(angle)},
                {"draws", drawsJson(generator)}});
}

// Joined from text without a json tree, so nothing is escaped here. That works because the values
// are numbers, true or false, and hexadecimal texts; a free text such as a name would need dump().
std::string restFrame(std::int64_t move, const MatchState& state, std::uint64_t hash) {
  // The keys in the order of every frame's: hash, move, state, t.
  return R"({"hash":")" + hex64Text(hash) + R"(","move":)" + std::to_string(move) + R"(,"state":)" + stateText(state) +
         R"(,"t":"rest"})";
}

std::string recordFrame(const Record& record) {
  json o = recordJson(record);
  o["t"] = "record";
  return frame(o);
}

std::optional<std::string> watchCodeIn(std::string_view savedGame) {
  const json o = json::parse(savedGame, nullptr, false);
  // The order of the tests matters: a discarded value is no object and stops at the first, and
  // operator[] on a const object must not be asked for a key that is not there.
  if (!o.is_object() || !o.contains("watch") || !o["watch"].is_string()) return std::nullopt;
  return normalJoinCode(o["watch"].get<std::string>());
}

// Replaces control characters by '?' and keeps all other bytes, so UTF-8 letters survive: an ESC
// followed by "[1m" becomes "?[1m".
std::string shownText(std::string_view text) {
  std::string shown;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    // C1 controls in UTF-8 (U+0080..U+009F: 0xC2 0x80..0x9F) act like ESC sequences in a terminal.
    const bool c1 = c == 0xC2 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[k + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c1) {
      shown += '?';
      // A C1 control is two bytes long but gives one '?', so its second byte is skipped. Kept, it
      // would stand alone as broken UTF-8.
      if (c1) ++k;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

// Refuses a control character where shownText would replace it: a player's name is turned down,
// not silently changed.
std::optional<std::string> playerName(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return std::nullopt;
  }
  return cleanName(std::string(text));
}

}  // namespace net

// ---- a served game, saved and restored ------------------------------------

namespace net {

std::string HostSession::saved() const { return savedText(nullptr); }

std::string HostSession::saved(const std::string& watchCode) const { return savedText(&watchCode); }

// A null pointer means that no watch code is saved, and the key is then left out. watchCodeIn
// reads the key back without restoring the game.
std::string HostSession::savedText(const std::string* watchCode) const {
  // Unlike the frames, the saved text holds the generator's full state, so that a restored match
  // draws the same numbers as an unbroken one. It must therefore not be sent to a player.
  const Generator::State g = match_.state().generator.saved();
  json records = json::array();
  for (const std::optional<Record>& r : unacknowledged_) records.push_back(r ? recordJson(*r) : json(nullptr));
  // The owners are saved as digests, not as the secrets themselves, and null marks a seat without
  // an owner. Who is connected and who has paused are not saved, since both belong to live
  // connections.
  json o{
      {"code", options_.code},
      {"names", {names_[0], names_[1]}},
      {"comp", {comp_[0], comp_[1]}},
      {"level", {level_[0], level_[1]}},
      {"started", started_},
      {"move", move_},
      {"match", matchNumber_},
      {"records", records},
      {"owners",
       {owners_[0].empty() ? json(nullptr) : json(owners_[0]), owners_[1].empty() ? json(nullptr) : json(owners_[1])}},
      {"generator", {hex64Text(g.state), g.replay ? json(hex64Text(*g.replay)) : json(nullptr)}}};
  putMatchRules(o, options_.match);
  // The state's text goes in as it is, in its place among the keys: after "started", before "watch".
  std::string text = frame(o);
  // Takes off the closing brace, so that two more keys can follow; it is put back at the end. A
  // key added to the tree that sorts after "started" would break the order of the keys, though not
  // the JSON.
  text.pop_back();
  text += R"(,"state":)" + stateText(match_.state());
  // dump() of the code alone adds the quotes around it and escapes what needs it.
  if (watchCode != nullptr) text += R"(,"watch":)" + json(*watchCode).dump();
  text += '}';
  return text;
}

// Reads everything into locals and checks it before the first member is set, so a faulty text
// returns false, says why, and leaves the session as it was. New fields must keep to this order.
bool HostSession::restore(std::string_view text, std::string& fault) {
  const json o = json::parse(text, nullptr, false);
  if (o.is_discarded() || !o.is_object()) {
    fault = "a game that is not a JSON object";
    return false;
  }
  try {
    const std::optional<std::string> code = normalJoinCode(stringField(o, "code", 64));
    if (!code) throw Fault{"\"code\" is no join code"};
    std::string names[2];
    bool comp[2];
    std::int8_t level[2];
    for (int side = 0; side < 2; ++side) {
      const auto k = static_cast<std::size_t>(side);
      const std::optional<std::string> name =
          playerName(stringIn(arrayField(o, "names", 2)[k], "names", kMostNameBytes));
      if (!name) throw Fault{"a name with a control character"};
      names[side] = *name;
      comp[side] = boolIn(arrayField(o, "comp", 2)[k], "comp");
      level[side] =
          static_cast<std::int8_t>(integerIn(arrayField(o, "level", 2)[k], "level", kLowestLevel, kHighestLevel));
    }
    MatchOptions match;
    // Brings only the random factor and who begins. The computer and level of side 0 are filled in
    // at the end from the saved players.
    readMatchRules(o, match);
    const bool started = boolField(o, "started");
    // Rests far beyond any game's: play on from there would soon leave what a shot can name.
    const std::int64_t move = integerField(o, "move", 0, kMostMoves / 2);
    const int matchNumber = static_cast<int>(integerField(o, "match", 1, 1 << 30));
    std::optional<Record> records[2];
    for (std::size_t side = 0; side < 2; ++side) {
      const json& r = arrayField(o, "records", 2)[side];
      if (!r.is_null()) records[side] = recordIn(r);
    }
    // A state saved before seats had owners has none: its seats are empty for anyone with the code.
    std::string owners[2];
    if (o.contains("owners")) {
      for (std::size_t side = 0; side < 2; ++side) {
        const json& digest = arrayField(o, "owners", 2)[side];
        if (!digest.is_null()) owners[side] = hexDigitsIn(digest, "owners", 64);
      }
    }
    MatchState state = stateField(o, "state");
    const json& g = arrayField(o, "generator", 2);
    // The generator comes back from two places: the count of draws from the state's text, its
    // inner state and replay from the "generator" key. They are joined here and put back whole,
    // since a state from stateField knows the count alone.
    Generator::State generator = state.generator.saved();
    generator.state = hex64In(g[0], "generator");
    if (!g[1].is_null()) generator.replay = hex64In(g[1], "generator");
    state.generator.restore(generator);
    // These checks concern only a match at rest that still waits for a shot. While disks move, or
    // once a battle or match is decided, an empty side or a line off the board can be right.
    if (!state.moving && state.outcome.kind == MatchOutcome::kGoesOn) {
      bool disks = false;
      // Looks for a living disk of the side to move. Without one, no shot could pass
      // HostSession::onShot, and the match would stand still for good.
      for (int disk = 1; disk <= kDisks; ++disk) disks |= state.disks[disk].alive && sideOfDisk(disk) == state.turn;
      if (!disks) throw Fault{"the side to move has no disk on the board while the match goes on"};
      for (const std::int32_t row : state.row) {
        // Narrower than stateField, which lets 0 and 9 through for a match that has ended.
        if (row < 1 || row > 8) throw Fault{"a line off the board while the match goes on"};
      }
    }
    for (const std::optional<Record>& r : records) {
      // HostSession::tick makes the record first and counts the match up afterwards, so a record's
      // number is below the current one: at match 3, records 1 and 2 pass and 3 is refused.
      if (r && r->match >= matchNumber) throw Fault{"a record of a match not yet played"};
    }

    // From here on nothing throws a Fault, and the members are set together.
    options_.code = *code;
    options_.name = names[0];
    for (int side = 0; side < 2; ++side) {
      names_[side] = names[side];
      comp_[side] = comp[side];
      level_[side] = level[side];
      unacknowledged_[side] = records[side];
      owners_[side] = owners[side];
    }
    options_.match = match;
    // Side 0's values are kept twice, here and in comp_ and level_. startMatch takes the latter
    // for both sides, while takeCreator starts the board from the options alone.
    options_.match.comp[0] = comp[0];
    options_.match.skill[0] = level[0];
    started_ = started;
    move_ = move;
    matchNumber_ = matchNumber;
    // The seats are not touched. While one that is needed is empty, holding() stops the ticks, so
    // a match saved in the middle of a shot waits for its players before the disks move on.
    match_.setState(state);
    return true;
  } catch (const Fault& f) {
    fault = f.text;
  } catch (const json::exception&) {
    fault = "a game of the wrong shape";
  }
  return false;
}

}  // namespace net
