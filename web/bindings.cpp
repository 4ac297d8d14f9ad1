// The page's game: the match, the options panel's values, the last message,
// the bar and the board picture, as the page's script sees them through
// embind. The script handles events, draws what board() describes, keeps
// the player's texts in the browser's storage, runs the computer's search
// in a worker (chooseShotFor below, in the worker's own copy of this module)
// and carries a network game's frames over its WebSocket; every rule stays
// here and in the layers below.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "match/board_picture.h"
#include "match/match.h"
#include "match/sounds.h"
#include "match/texts.h"
#include "net/link_texts.h"
#include "net/links.h"
#include "net/net.h"
#include "options/options.h"
#include "play/play.h"
#include "positions/position_json.h"

using emscripten::val;

namespace {

// ---- what crosses from the page to its worker --------------------------

// Everything the computer's choice depends on, copied bit for bit: the worker
// runs this same module, so the bytes mean the same on both sides.
struct SearchRequest {
  Position position;
  Generator::State generator;
  ShotRules rules;
  std::int32_t level = 0;
};

template <class T>
std::string toHex(const T& value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  std::string text;
  text.reserve(2 * sizeof(T));
  for (unsigned char b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

template <class T>
std::optional<T> fromHex(const std::string& text) {
  if (text.size() != 2 * sizeof(T)) return std::nullopt;
  unsigned char bytes[sizeof(T)];
  for (std::size_t k = 0; k < sizeof(T); ++k) {
    char pair[3] = {text[2 * k], text[2 * k + 1], 0};
    char* end = nullptr;
    bytes[k] = static_cast<unsigned char>(std::strtoul(pair, &end, 16));
    if (end != pair + 2) return std::nullopt;
  }
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

// A local match as the page keeps it in storage at every rest, to go on
// exactly where it stood after a reload: the match state bit for bit, its
// generator, and the colours it is painted in. Flags are bytes, so that any
// text read back gives defined values to check.
struct KeptMatch {
  std::array<KeptDisk, kDisks + 1> disks{};
  std::uint8_t turn = 0;
  std::int32_t shotlost[2] = {0, 0};
  std::int32_t battlelost[2] = {0, 0};
  std::int32_t row[2] = {1, 8};
  std::uint8_t comp[2] = {0, 0};
  std::int8_t skill[2] = {0, 0};
  std::int32_t rndfactor = 0;
  std::uint8_t rndcomponly = 0;
  std::uint8_t beginner = 0;
  std::uint64_t generatorState = 1;
  std::uint64_t generatorDraws = 0;
  std::uint8_t replaying = 0;  // the generator seeds its next matches from a replay sequence
  std::uint64_t replayIndex = 0;
  std::array<std::uint32_t, kDisks + 1> diskColors{};
  std::array<std::uint32_t, 3> boardColors{};
};
static_assert(std::is_trivially_copyable_v<KeptMatch>);

// The kept text's first word names its layout: a text of another build's
// layout is not read. "match2:" is followed by the shots that Take back and
// Watch again go back to, each after a "."; a "match1:" text, kept before
// there were any, is a match without them.
constexpr char kKeptMatchTag[] = "match2:";
constexpr char kKeptMatchWithoutShotsTag[] = "match1:";

// Whether a kept match is one the rules can reach at a rest.
bool keptMatchHolds(const KeptMatch& k) {
  const auto flag = [](std::uint8_t v) { return v <= 1; };
  if (k.turn > 1 || k.beginner > 1 || !flag(k.rndcomponly) || !flag(k.replaying)) return false;
  if (k.rndfactor < 0 || k.rndfactor > kHighestRandomFactor) return false;
  for (int side = 0; side < 2; ++side) {
    if (!flag(k.comp[side]) || k.skill[side] < kLowestLevel || k.skill[side] > kHighestLevel) return false;
    if (k.row[side] < 1 || k.row[side] > 8 || k.battlelost[side] < 0 || k.battlelost[side] > 8) return false;
    if (k.shotlost[side] < 0 || k.shotlost[side] > 8) return false;
  }
  for (int i = 1; i <= kDisks; ++i) {
    const KeptDisk& d = k.disks[i];
    if (!flag(d.alive) || !std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.angle)) return false;
    if (d.alive && d.speed != 0.0) return false;  // kept at rest only: a disk off the board keeps its last speed
  }
  return true;
}

// The worker's half: the shot of `level` for the side to move, chosen with a
// copy of the match's generator; the generator's state afterwards goes back
// with the shot, so that the match draws on from where the search left it.
val chooseShotFor(const std::string& requestHex, val progress) {
  const std::optional<SearchRequest> request = fromHex<SearchRequest>(requestHex);
  if (!request) return val::null();
  Generator random;
  random.restore(request->generator);
  SearchOptions options;
  options.allCores = false;  // a worker is one thread
  options.rules = request->rules;
  if (!progress.isUndefined()) options.progress = [&progress](int ownDisk) { progress(ownDisk); };
  const ShotChoice shot = chooseShot(request->position, request->level, random, options);
  val answer = val::object();
  answer.set("disk", shot.disk);
  answer.set("x", shot.x);
  answer.set("y", shot.y);
  answer.set("generator", toHex(random.saved()));
  return answer;
}

// "#rrggbb" for a colour value 0x00BBGGRR.
std::string cssColor(std::uint32_t color) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "#";
  for (int shift : {0, 8, 16}) {
    const unsigned byte = (color >> shift) & 0xFF;
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::uint32_t colorFromCss(const std::string& css) {
  if (css.size() != 7 || css[0] != '#') return 0;
  const unsigned long rgb = std::strtoul(css.c_str() + 1, nullptr, 16);
  return static_cast<std::uint32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

}  // namespace

// The game the page shows. `platform` answers what only the browser knows:
// timeOfDay() and date() as text, storedSettings() (the settings text kept in
// storage, read again at every match end), appendHistory(record) and
// keepMatch(text, withoutShots) (the local match at each rest, see
// restoreMatch, and the same without its shots, for a storage with no room
// for them); and,
// for a network game, connect() (a new connection to the game's server, in
// place of any other), send(frame), disconnect() and seatChanged() (a seat
// was given or given up: networkSeat() tells which); and changed(), called
// after any call into the game that changed what the page shows (see
// tellIfChanged), so that the page draws then and only then.
class WebGame final : private MatchObserver, private play::PlayerEvents {
 public:
  explicit WebGame(val platform) : platform_(std::move(platform)) { match_.setObserver(this); }
  WebGame(const WebGame&) = delete;
  WebGame& operator=(const WebGame&) = delete;

  // ---- start-up ------------------------------------------------------
  // Every later start of a match seeds the generator from the sequence of `seed`: a seeded game replays.
  void replayFrom(double seed) { match_.generator().replayFrom(static_cast<std::uint64_t>(seed)); }

  // The program's start, and again at every match end: seeds the generator,
  // reads the stored settings over the options, starts a match.
  void startUp() {
    match_.generator().randomize();
    selected_ = 0;
    diskColors_.fill(0);
    const std::string stored = platform_.call<std::string>("storedSettings");
    const int lines = readSettings(stored, settings_);
    // A stored text cut short or spoilt is kept aside before the next save writes over it.
    std::string trouble;
    if (lines < kSettingsLines && stored.find_first_not_of(" \t\r\n") != std::string::npos) {
      const auto copy = platform_.call<std::string>("keepSettingsAside", stored);
      trouble = texts::settingsReadInPart(kSettingsFile, lines + 1, copy);
    }
    newgame();
    setMessage(texts::sentences(texts::loaded(platform_.call<std::string>("timeOfDay")), trouble));
  }

  // ---- the options panel's values --------------------------------------
  val options() const {
    val o = val::object();
    o.set("rndfactor", settings_.rndfactor);
    o.set("rndcomponly", settings_.rndcomponly);
    o.set("randomFirstTurn", settings_.randomFirstTurn);
    val comp = val::array(), skill = val::array(), name = val::array(), colors = val::array();
    for (int side = 0; side < 2; ++side) {
      comp.call<void>("push", settings_.comp[side]);
      skill.call<void>("push", settings_.skill[side]);
      name.call<void>("push", settings_.name[side]);
    }
    for (std::uint32_t c : settings_.colors) colors.call<void>("push", cssColor(c));
    o.set("comp", comp);
    o.set("skill", skill);
    o.set("name", name);
    o.set("colors", colors);
    o.set("sound", settings_.sound);
    return o;
  }

  // Takes the panel's values as they stand; names are taken as typed (see cleanName).
  void setOptions(val o) {
    settings_.rndfactor = std::clamp(o["rndfactor"].as<int>(), 0, kHighestRandomFactor);
    settings_.rndcomponly = o["rndcomponly"].as<bool>();
    settings_.randomFirstTurn = o["randomFirstTurn"].as<bool>();
    for (int side = 0; side < 2; ++side) {
      settings_.comp[side] = o["comp"][side].as<bool>();
      settings_.skill[side] = std::clamp(o["skill"][side].as<int>(), kLowestLevel, kHighestLevel);
      settings_.name[side] = o["name"][side].as<std::string>();
    }
    for (int k = 0; k < 5; ++k) settings_.colors[k] = colorFromCss(o["colors"][k].as<std::string>());
    if (!o["sound"].isUndefined()) settings_.sound = o["sound"].as<bool>();
  }

  std::string settingsText() const { return ::settingsText(settings_); }
  // Applies a settings text over the options, as a settings file is read: an
  // empty text, or what of it could not be read.
  std::string loadSettingsText(const std::string& text) {
    const int lines = readSettings(text, settings_);
    if (lines < kSettingsLines) return texts::settingsFileReadInPart(kSettingsFile, lines, kSettingsLines);
    return "";
  }
  // What the page says of its storage: `refused`, it keeps nothing; else
  // `lost` names, as true members, what its last write could not keep:
  // `match`, `shots`, `options`, `history`, `seat`. Empty when all is kept.
  static std::string storageNotice(bool refused, const val& lost) {
    if (refused) {
      return "This browser keeps nothing for this page: the options, the match and the history will be lost when it "
             "closes.";
    }
    struct Item {
      const char* name;
      const char* words;
      bool plural;
    };
    static const Item kItems[] = {
        {"match", "the match at its rest", false},
        {"shots", "the shots that Take back and Watch again go back to", true},
        {"options", "the options", true},
        {"history", "the history's last records", true},
        {"seat", "the network game's seat", false},
    };
    std::string list;
    int count = 0;
    bool plural = false;
    for (const Item& item : kItems) {
      if (!lost[item.name].isTrue()) continue;
      list += count == 0 ? "" : ", ";
      list += item.words;
      plural = item.plural;
      ++count;
    }
    if (count == 0) return "";
    const auto lastComma = list.rfind(", ");
    if (count > 1) list.replace(lastComma, 2, " and ");
    const bool history = lost["history"].isTrue();
    return "This browser's storage for this page is full: " + list + (count > 1 || plural ? " are" : " is") +
           " not kept and will be lost when the page closes" +
           (history ? "; Save history.txt in the options saves the whole history." : ".");
  }
  // The height of the game as it was last shown, in CSS pixels; 0 for none.
  void setShownHeight(int height) { settings_.clientHeight = std::max(0, height); }
  int shownHeight() const { return settings_.clientHeight; }

  void showOptions() {
    optionsShown_ = true;
    setMessage(texts::kOptionsShown);
    tellHeld();
  }
  void closeOptions() {
    optionsShown_ = false;
    tellHeld();
    bar_ = 0;
    boardChanged_ = true;  // new names show at once
    setMessage(texts::kOptionsClosed);
    finishComputerTurn();
  }
  bool optionsShown() const { return optionsShown_; }
  // What the panel shows beside its values: the captions of the two player
  // colours and the colours of the two computer boxes.
  val panelLooks() const {
    val o = val::object();
    o.set("panel5", texts::playerColor(0, settings_.name[0]));
    o.set("panel6", texts::playerColor(1, settings_.name[1]));
    o.set("checkBox1", cssColor(diskColors_[1]));
    o.set("checkBox2", cssColor(diskColors_[16]));
    for (const int side : {0, 1}) {
      o.set("level" + std::to_string(side + 1), texts::levelTitle(settings_.skill[side]) + "\n" +
                                                    texts::levelPlace(settings_.skill[side], settings_.rndfactor));
    }
    return o;
  }
  // The bar previews a track bar's value while it changes.
  void previewRandomFactor(int position) { bar_ = position; }
  void previewLevel(int position) { bar_ = 2 * std::abs(position); }
  void endPreview() { bar_ = 0; }

  // ---- the tick and the shot input --------------------------------------
  // One tick of the 5 ms timer. Returns whether the disks are moving.
  bool tick() {
    if (network_) {
      if (!held()) {
        network_->tick();
        afterNetworkCall();
      }
      return match_.state().moving;
    }
    if (!match_.state().moving) return false;
    if (held()) return true;
    if (!match_.tick()) return true;
    if (match_.state().outcome.kind == MatchOutcome::kMatchWon) {
      platform_.call<void>("appendHistory", pendingRecord_);
      const std::optional<int> climb = levelToClimbTo(match_.state(), match_.state().outcome.winner);
      startUp();
      if (climb) setMessage(texts::withNextLevelUp(lastMessage_, *climb));
      return match_.state().moving;
    }
    if (match_.state().outcome.kind != MatchOutcome::kGoesOn) return match_.state().moving;
    keepMatch();
    if (match_.state().comp[match_.state().turn]) compturn();
    return match_.state().moving;
  }

  // ---- the match kept over a reload ------------------------------------------
  // The local match at its last rest as a text, which restoreMatch() puts back
  // bit for bit: the match state, its generator and its colours, and with
  // `withShots` the shots that Take back and Watch again go back to.
  std::string keptMatch(bool withShots) const {
    const MatchState& m = match_.state();
    KeptMatch k{};
    for (int i = 1; i <= kDisks; ++i) {
      const TShar& d = m.disks[i];
      k.disks[i] = {d.x, d.y, d.speed, d.angle, static_cast<std::uint8_t>(d.alive)};
    }
    k.turn = m.turn;
    for (int side = 0; side < 2; ++side) {
      k.shotlost[side] = m.shotlost[side];
      k.battlelost[side] = m.battlelost[side];
      k.row[side] = m.row[side];
      k.comp[side] = m.comp[side];
      k.skill[side] = m.skill[side];
    }
    k.rndfactor = m.rndfactor;
    k.rndcomponly = m.rndcomponly;
    k.beginner = m.beginner;
    const Generator::State g = m.generator.saved();
    k.generatorState = g.state;
    k.generatorDraws = g.draws;
    k.replaying = g.replay.has_value();
    k.replayIndex = g.replay.value_or(0);
    k.diskColors = diskColors_;
    k.boardColors = boardColors_;
    std::string text = kKeptMatchTag + toHex(k);
    if (withShots) {
      for (const KeptShot& shot : match_.keptShots()) text += '.' + toHex(shot);
    }
    return text;
  }
  // Puts back a match that keptMatch() gave, the computer thinking again if
  // it is to move: an empty text, or why the text is not a kept match.
  std::string restoreMatch(const std::string& text) {
    if (network_) return "a network game is on";
    constexpr std::string_view notKept = "not a match this page kept";
    const std::string_view withShots = kKeptMatchTag, withoutShots = kKeptMatchWithoutShotsTag;
    if (!text.starts_with(withShots) && !text.starts_with(withoutShots)) return std::string(notKept);
    std::vector<std::string> parts;
    for (std::size_t from = withShots.size();;) {
      const std::size_t dot = text.find('.', from);
      parts.push_back(text.substr(from, dot - from));
      if (dot == std::string::npos) break;
      from = dot + 1;
    }
    if (text.starts_with(withoutShots) && parts.size() > 1) return std::string(notKept);
    const std::optional<KeptMatch> kept = fromHex<KeptMatch>(parts[0]);
    if (!kept || !keptMatchHolds(*kept)) return std::string(notKept);
    std::vector<KeptShot> shots;
    for (std::size_t k = 1; k < parts.size(); ++k) {
      const std::optional<KeptShot> shot = fromHex<KeptShot>(parts[k]);
      if (!shot) return std::string(notKept);
      shots.push_back(*shot);
    }
    MatchState m = match_.state();
    for (int i = 1; i <= kDisks; ++i) {
      const KeptDisk& d = kept->disks[i];
      TShar& disk = m.disks[i];
      disk.x = d.x;
      disk.y = d.y;
      disk.speed = d.speed;
      disk.angle = d.angle;
      disk.alive = d.alive != 0;
    }
    m.turn = kept->turn;
    for (int side = 0; side < 2; ++side) {
      m.shotlost[side] = kept->shotlost[side];
      m.battlelost[side] = kept->battlelost[side];
      m.row[side] = kept->row[side];
      m.comp[side] = kept->comp[side] != 0;
      m.skill[side] = kept->skill[side];
    }
    m.rndfactor = kept->rndfactor;
    m.rndcomponly = kept->rndcomponly != 0;
    m.beginner = kept->beginner;
    m.shotSteps = 0;
    m.moving = false;
    m.outcome = {};
    m.generator.restore({kept->generatorState, kept->generatorDraws,
                         kept->replaying ? std::optional<std::uint64_t>(kept->replayIndex) : std::nullopt});
    stopThinking();
    selected_ = 0;
    bar_ = 0;
    match_.setState(m);
    diskColors_ = kept->diskColors;
    boardColors_ = kept->boardColors;
    // Shots that do not hold are all dropped, and the match goes on without them.
    match_.takeKeptShots(shots);
    boardChanged_ = true;
    if (m.comp[m.turn]) compturn();
    return "";
  }
  bool moving() const { return match_.state().moving; }

  void press(int X, int Y) {
    boardChanged_ |= match_.hint().has_value();
    hintWanted_.reset();
    if (match_.boardPressed()) return;
    // In a network game a person shoots only the disks of their own side, on their turn.
    const bool ownTurn = network_ && network_->personMayShoot();
    if (!play::mayPickDisk(match_, situation(), ownTurn)) return;
    if (const int disk = match_.diskAt(X, Y)) selected_ = disk;
  }
  void drag(int X, int Y) {
    if (selected_ == 0) return;
    bar_ = play::dragBar(match_.state().disks[selected_], X, Y);
  }
  void release(int X, int Y) {
    bar_ = 0;
    if (selected_ == 0) return;
    if (!network_) {
      match_.shoot(selected_, X, Y);
    } else if (!network_->shoot(selected_, X, Y)) {
      setMessage(texts::kShotNotTaken);
    }
    selected_ = 0;
  }
  // A press that ends without a release (the browser took the gesture over) fires nothing.
  void cancelPress() {
    selected_ = 0;
    bar_ = 0;
  }
  int selected() const { return selected_; }

  // ---- the computer's turn, searched in the page's worker ----------------
  // The search the page should hand to its worker, once: {id, request}, or null.
  val takeSearchRequest() {
    if (!searchRequest_) return val::null();
    val o = val::object();
    o.set("id", static_cast<double>(thinkingTurn_));
    o.set("request", toHex(*searchRequest_));
    searchRequest_.reset();
    return o;
  }
  void searchProgress(double id, int ownDisk) {
    if (id == static_cast<double>(thinkingTurn_) && thinking_) bar_ = ownDisk;
  }
  // The worker's answer; fired at once unless the game is held still, else when it goes on.
  void searchFound(double id, int disk, int x, int y, const std::string& generatorHex) {
    if (id != static_cast<double>(thinkingTurn_) || !thinking_) return;
    const std::optional<Generator::State> generator = fromHex<Generator::State>(generatorHex);
    if (!generator) return;
    found_ = Found{{disk, x, y, 0}, *generator};
    finishComputerTurn();
  }
  bool thinking() const { return thinking_; }

  // ---- the menu ---------------------------------------------------------
  void newGame() {
    // The host's match goes on in a network game.
    if (network_) return;
    setMessage(texts::kRestarted);
    newgame();
  }
  void pause() {
    paused_ = !paused_;
    setMessage(texts::paused(texts::pauseCaption(!paused_)));
    tellHeld();
    finishComputerTurn();
  }
  bool paused() const { return paused_; }
  std::string pauseItem() const { return texts::pauseCaption(paused_); }

  // Whether each command can be given now, by its control's name.
  val commands() const {
    const play::Commands now = play::enabledCommands(match_, situation());
    val o = val::object();
    o.set("New1", now.newGame);
    o.set("TakeBack1", now.takeBack);
    o.set("WatchAgain1", now.watchAgain);
    o.set("Hint1", now.hint);
    o.set("JoinNetwork1", now.joinNetwork);
    o.set("PlayFriend1", now.joinNetwork);
    o.set("LeaveNetwork1", now.leaveNetwork);
    return o;
  }
  void takeBack() {
    if (!play::enabledCommands(match_, situation()).takeBack) return;
    const int computerShots = match_.takeBack();
    setMessage(texts::takenBack(nameofplayer(match_.state().turn), computerShots));
    hintWanted_.reset();
    keepMatch();
  }
  void watchAgain() {
    if (!play::enabledCommands(match_, situation()).watchAgain) return;
    match_.startReplay();
    setMessage(texts::kWatching);
    hintWanted_.reset();
  }
  // The hint is searched in the worker like a computer's turn: {id, request}, or null.
  val hintRequest() {
    if (!play::enabledCommands(match_, situation()).hint) return val::null();
    match_.dropHint();
    SearchRequest request{match_.position(), match_.generator().saved(), match_.rules(), kMasterLevel};
    hintWanted_ = request.position;
    setMessage(texts::kLookingForHint);
    val o = val::object();
    o.set("id", static_cast<double>(++hintTurn_));
    o.set("request", toHex(request));
    return o;
  }
  // Shows the hint found, if the board still stands as it was asked for.
  void hintFound(double id, int disk, int x, int y) {
    if (id != static_cast<double>(hintTurn_) || !hintWanted_) return;
    const bool same = *hintWanted_ == match_.position() && !match_.state().moving;
    hintWanted_.reset();
    if (!same) return;
    match_.showHint({disk, x, y, 0});
    boardChanged_ = true;
    setMessage(texts::kHintShown);
  }

  // ---- a network game, as the guest of a host or of a server --------------
  // Joins the game of `code` on the side of a joiner, with this player's name
  // and computer: an empty text, or what is wrong with the code.
  std::string joinNetworkGame(const std::string& code, const std::string& name, bool comp, int level) {
    const std::optional<std::string> normal = net::normalJoinCode(code);
    if (!normal) {
      setMessage(texts::kNotAJoinCode);
      return texts::kNotAJoinCode;
    }
    net::GuestOptions options;
    options.code = *normal;
    options.name = cleanName(name);
    options.comp = comp;
    options.level = std::clamp(level, kLowestLevel, kHighestLevel);
    // The board shows the opening until the host's match arrives.
    startNetworkGame(std::move(options), MatchOptions{}, texts::kJoiningNetworkGame);
    return "";
  }
  // Takes back side `side` of the game of `code` with the seat's secret, as
  // kept by the page over a reload: the page rejoins as after a dropped
  // connection. An empty text, or what is wrong with the code or the seat.
  std::string rejoinNetworkGame(const std::string& code, int side, const std::string& secret, const std::string& name,
                                bool comp, int level) {
    const std::optional<std::string> normal = net::normalJoinCode(code);
    if (!normal) {
      setMessage(texts::kNotAJoinCode);
      return texts::kNotAJoinCode;
    }
    if ((side != 0 && side != 1) || secret.empty()) return "no seat to take back";
    net::GuestOptions options;
    options.code = *normal;
    options.name = cleanName(name);
    options.comp = comp;
    options.level = std::clamp(level, kLowestLevel, kHighestLevel);
    options.side = side;
    options.secret = secret;
    // The player rejoins as after a drop: a failed attempt tries again.
    startNetworkGame(std::move(options), MatchOptions{}, texts::kRejoining);
    return "";
  }
  // The seat this page holds, to keep over a reload: {code, side, secret},
  // empty texts and side -1 before a welcome gave it. The secret is the seat's
  // key: it is kept in the browser and never shown.
  val networkSeat() const {
    const net::GuestSession* guest = network_ ? network_->guest() : nullptr;
    const bool held = guest && !guest->secret().empty();
    val o = val::object();
    o.set("code", held ? guest->code() : std::string());
    o.set("side", held ? guest->side() : -1);
    o.set("secret", held ? guest->secret() : std::string());
    // The player in the seat, to take it back as it was.
    o.set("name", network_ ? network_->ownName() : std::string());
    o.set("comp", held && match_.state().comp[guest->side()]);
    o.set("level", held ? static_cast<int>(match_.state().skill[guest->side()]) : 0);
    return o;
  }
  // Creates a game on a server; this player's options rule it, as a host's do.
  void createNetworkGame(const std::string& name, bool comp, int level) {
    net::GuestOptions options;
    options.name = cleanName(name);
    options.comp = comp;
    options.level = std::clamp(level, kLowestLevel, kHighestLevel);
    const MatchOptions match = play::networkMatch(settings_, options.comp, options.level);
    options.create = match;
    // The board shows the opening until the other player joins and the match begins.
    startNetworkGame(std::move(options), match, texts::kCreatingNetworkGame);
  }
  // Follows the game of a watch link's code, seated nowhere: an empty text, or what is wrong with the code.
  std::string watchNetworkGame(const std::string& code) {
    const std::optional<std::string> normal = net::normalJoinCode(code);
    if (!normal) {
      setMessage(texts::kNotAJoinCode);
      return texts::kNotAJoinCode;
    }
    net::GuestOptions options;
    options.code = *normal;
    options.watch = true;
    startNetworkGame(std::move(options), MatchOptions{}, net::kWatchingNetworkGame);
    return "";
  }
  // A game's links on the server whose page is `page`, once the server gave
  // the codes: {join, watch}, empty for a game joined or watched.
  val networkLinks(const std::string& page) const {
    val o = val::object();
    o.set("join", network_ ? network_->joinLink(page) : std::string());
    o.set("watch", network_ ? network_->watchLink(page) : std::string());
    return o;
  }
  // The state hash of every rest of this network game so far, as hexadecimal text: for tests and tools.
  val networkRestHashes() const {
    val list = val::array();
    for (const std::uint64_t hash : restHashes_) {
      char text[17];
      std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
      list.call<void>("push", std::string(text));
    }
    return list;
  }
  // How many watch this game, as the server last said.
  std::string networkWatchers() const {
    return net::watchersText(network_ && network_->guest() ? network_->guest()->watchers() : 0);
  }
  bool watchingNetworkGame() const { return network_ && network_->guest() && network_->guest()->watching(); }
  void leaveNetworkGame() {
    if (!network_) return;
    network_->leave("chose to leave");
    networkEnd_ = texts::kLeftNetworkGame;
    afterNetworkCall();
  }
  bool inNetworkGame() const { return network_ != nullptr; }
  // Whether this player holds a seat of the network game: welcomed into it, or its creator once the server gave its
  // code.
  bool networkSeated() const { return network_ && network_->seated(); }
  // The rests this page reached by itself and compared with the host's, and
  // those it took over where its own differed: with the desktop as the host,
  // its double and the host's long double part in the last bits.
  val networkRests() const {
    const net::GuestSession* guest = network_ ? network_->guest() : nullptr;
    val o = val::object();
    o.set("compared", guest ? static_cast<double>(guest->restsCompared()) : 0.0);
    o.set("corrected", guest ? static_cast<double>(guest->corrections()) : 0.0);
    return o;
  }
  // The game's code as a person reads it ("abcde-fghjk"), once it is known; else empty.
  std::string networkCode() const { return network_ ? network_->shownCode() : ""; }

  // The connection's side: what the page's WebSocket reports, and the time.
  void networkOpened() {
    if (!network_) return;
    heardTime();
    network_->connected(0);
    afterNetworkCall();
  }
  void networkReceived(const std::string& frame) {
    if (!network_) return;
    heardTime();
    network_->received(0, frame);
    afterNetworkCall();
  }
  void networkClosed(const std::string& reason) {
    if (!network_) return;
    heardTime();
    network_->closed(reason);
    afterNetworkCall();
  }
  // The time on a monotonic clock, in milliseconds, at least every second:
  // heartbeats, a silent host, and the attempts to rejoin.
  void networkTime(double nowMs) {
    if (!network_) return;
    now_ = static_cast<std::int64_t>(nowMs);
    network_->timePassed(now_);
    afterNetworkCall();
  }

  // The captions of the window's controls and commands, by the controls' names.
  static val captions() {
    static constexpr std::pair<const char*, const char*> kCaptions[] = {
        {"Panel1", texts::kTurn},
        {"GroupBox1", texts::kOptions},
        {"Label1", texts::kRandomFactor},
        {"CheckBox3", texts::kRandomForCompOnly},
        {"CheckBox4", texts::kRandomFirstTurn},
        {"Label3", texts::kSkill},
        {"CheckBox1", texts::kCompName},
        {"CheckBox2", texts::kCompName},
        {"Label2", texts::kSkill},
        {"Panel2", texts::kTableColor},
        {"Panel3", texts::kLightSquaresColor},
        {"Panel4", texts::kDarkSquaresColor},
        {"BtnClose1", texts::kClose},
        {"New1", texts::kNew},
        {"TakeBack1", texts::kTakeBack},
        {"WatchAgain1", texts::kWatchAgain},
        {"Hint1", texts::kHint},
        {"Showoptions1", texts::kShowOptions},
        {"FullScreen1", texts::kFullScreen},
        {"About1", texts::kAboutItem},
        {"Help1", texts::kHelpItem},
        {"CheckBox5", texts::kSound},
        {"JoinNetwork1", texts::kJoinNetworkItem},
        {"LeaveNetwork1", texts::kLeaveNetworkItem},
        {"PlayFriend1", net::kPlayFriendItem},
        {"FriendLinkLabel", net::kFriendLinkLabel},
        {"WatchLinkLabel", net::kWatchLinkLabel},
        {"CopyJoinLink", net::kCopyLink},
        {"ShareJoinLink", net::kShareLink},
        {"CopyWatchLink", net::kCopyLink},
        {"JoinAddressPrompt", net::kAddressPrompt},
        {"JoinByCode", net::kJoinByCode},
        {"JoinCreate", net::kCreateOnServer},
        {"JoinNamePrompt", net::kNamePrompt},
        {"JoinComp", net::kComputerPlaysMySide},
        {"JoinLevelPrompt", net::kLevelPrompt},
    };
    val o = val::object();
    for (const auto& [name, caption] : kCaptions) o.set(name, std::string(caption));
    o.set("SaveSettings1", texts::saveFileItem(kSettingsFile));
    o.set("LoadSettings1", texts::loadFileItem(kSettingsFile));
    o.set("SaveHistory1", texts::saveFileItem(kHistoryFile));
    o.set("SavePicture1", texts::saveFileItem(kPictureFile));
    o.set("ShowHistory1", texts::showFileItem(kHistoryFile));
    o.set("TBRnd1", range(0, kHighestRandomFactor));
    o.set("TrackBar1", range(kLowestLevel, kHighestLevel));
    o.set("TrackBar2", range(kLowestLevel, kHighestLevel));
    o.set("settingsFile", std::string(kSettingsFile));
    o.set("historyFile", std::string(kHistoryFile));
    o.set("pictureFile", std::string(kPictureFile));
    o.set("lastMessagePrefix", std::string(texts::kLastMessagePrefix));
    o.set("notAnAddress", std::string(texts::kNotAnAddress));
    o.set("joinTold", std::string(net::kJoinTold));
    o.set("createTold", net::createTold());
    o.set("addressPlaceholder", std::string(net::kAddressPlaceholder));
    o.set("codePlaceholder", std::string(net::kCodePlaceholder));
    o.set("linkCopied", std::string(net::kLinkCopied));
    o.set("shareTitle", std::string(net::kShareTitle));
    o.set("shareText", std::string(net::kShareText));
    return o;
  }

  // The window's measures at its natural size, in picture pixels: the board,
  // the turn panel's side and its type size, the gaps, the bar's length; and
  // the bar's highest value.
  static val layout() {
    val o = val::object();
    o.set("picture", kPictureSize);
    o.set("turnPanel", kTurnPanelSize);
    o.set("turnPanelFont", kTurnPanelFontPixels);
    o.set("gap", kPanelGap);
    o.set("bar", kBarLength);
    o.set("barSteps", kBarSteps);
    return o;
  }

  std::string lastMessage() const { return lastMessage_; }
  std::string aboutText() const { return texts::about(); }
  std::string helpTitle() const { return texts::kHelpTitle; }
  std::string helpText() const { return texts::help(false); }
  // The match's standing, or how the match before it ended until the next shot.
  std::string standingText() const {
    if (const std::optional<MatchResult>& ended = match_.lastResult()) return texts::matchWon(*ended, endNames_);
    const MatchState& s = match_.state();
    return texts::standing(match_.standing(), {nameofplayer(0), nameofplayer(1)}, {s.row[0], s.row[1]});
  }
  int bar() const { return bar_; }
  // Whose turn it is, in words: the turn panel says it besides its colour.
  std::string turnName() const { return nameofplayer(match_.state().turn); }
  // The names that tell assistive technology what each control without a
  // caption of its own is for, by the controls' names.
  static val accessibleNames() {
    static constexpr std::pair<const char*, const char*> kNames[] = {
        {"Image1", "The board: press on one of your disks, drag away from it and release to shoot"},
        {"ProgressBar1", "Strength of the shot"},
        {"TBRnd1", "Random factor"},
        {"TrackBar1", "Level of the computer on side 1"},
        {"TrackBar2", "Level of the computer on side 2"},
        {"CheckBox1", "The computer plays side 1"},
        {"CheckBox2", "The computer plays side 2"},
        {"Edit1", "Name of side 1"},
        {"Edit2", "Name of side 2"},
        {"JoinCode", net::kCodeName},
    };
    val o = val::object();
    for (const auto& [name, text] : kNames) o.set(name, std::string(text));
    return o;
  }
  std::string turnColor() const { return cssColor(match_.state().turn == 0 ? diskColors_[1] : diskColors_[16]); }
  std::string displayName(int side) const { return nameofplayer(static_cast<std::uint8_t>(side & 1)); }

  // ---- the board picture --------------------------------------------------
  // Whether the picture changed since the last call.
  bool takeBoardChanged() {
    const bool changed = boardChanged_;
    boardChanged_ = false;
    return changed;
  }
  // The board as it stands: the background's rectangles, the name bands, the
  // disks in play and the hint's arrow, in picture pixels.
  val board() const {
    val p = val::object();
    p.set("size", kPictureSize);
    val rects = val::array();
    for (const PaintedRect& r : backgroundRects()) {
      val v = val::array();
      v.call<void>("push", r.left);
      v.call<void>("push", r.top);
      v.call<void>("push", r.right);
      v.call<void>("push", r.bottom);
      v.call<void>("push", boardCss(r.pen));
      v.call<void>("push", boardCss(r.brush));
      rects.call<void>("push", v);
    }
    p.set("background", rects);
    val names = val::array();
    const int nameTops[2] = {kTopNameY, kBottomBandTop};
    for (int side = 0; side < 2; ++side) {
      val n = val::object();
      n.set("text", nameofplayer(static_cast<std::uint8_t>(side)));
      n.set("x", kNameLeft);
      n.set("y", nameTops[side]);
      names.call<void>("push", n);
    }
    p.set("names", names);
    p.set("namePoints", kNamePoints);
    // The names are written on the table's colour in the light squares' colour.
    p.set("nameBackground", boardCss(BoardColor::kTable));
    p.set("nameColor", boardCss(BoardColor::kLight));
    val disks = val::array();
    for (int i = 1; i <= kDisks; ++i) {
      const TShar& d = match_.state().disks[i];
      if (!d.alive) continue;
      val v = val::array();
      v.call<void>("push", toPixel(d.x));
      v.call<void>("push", toPixel(d.y));
      v.call<void>("push", cssColor(diskColors_[i]));
      disks.call<void>("push", v);
    }
    p.set("disks", disks);
    p.set("diskRadius", static_cast<int>(TShar::kRadius));
    p.set("hint", hintArrow());
    return p;
  }

  // ---- for tests and tools --------------------------------------------------
  std::string position() const { return positionToJson(match_.position()).dump(); }
  // Puts a position on the board; nothing moves until the next shot. Returns
  // an empty text, or what is wrong with the position.
  std::string setPosition(const std::string& json) {
    try {
      const Position p = parsePosition(json, "position");
      stopThinking();
      match_.setPosition(p);
      boardChanged_ = true;
      keepMatch();
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  std::string stateHash() const { return std::to_string(match_.stateHash()); }

  // Tells the page once what it shows differs from what it was last told of:
  // the board moved or was repainted, or anything beside it changed. Called
  // after every call from the page that may change something (see ToldClass).
  void tellIfChanged() {
    Shown now = shown();
    if (!boardChanged_ && now == lastShown_) return;
    lastShown_ = std::move(now);
    platform_.call<void>("changed");
  }

 private:
  // Everything beside the board that the page shows, and whether it must
  // keep drawing: the disks move, the computer thinks or has a search to hand over.
  struct Shown {
    std::string message, standing, turnName, turnColor, pauseItem, code, links, watchers;
    int bar = 0;
    bool network = false, paused = false, canTakeBack = false, canWatchAgain = false, canHint = false;
    bool moving = false, thinking = false, search = false;
    bool operator==(const Shown&) const = default;
  };
  Shown shown() const {
    const play::Commands now = play::enabledCommands(match_, situation());
    return {lastMessage_,
            standingText(),
            turnName(),
            turnColor(),
            pauseItem(),
            networkCode(),
            network_ && network_->guest() ? network_->guest()->watchCode() + ' ' + network_->guest()->code()
                                          : std::string(),
            networkWatchers(),
            bar_,
            inNetworkGame(),
            paused_,
            now.takeBack,
            now.watchAgain,
            now.hint,
            match_.state().moving,
            thinking_,
            searchRequest_.has_value()};
  }

  struct Found {
    ShotChoice shot;
    Generator::State generator;
  };

  static val range(int lo, int hi) {
    val r = val::array();
    r.call<void>("push", lo);
    r.call<void>("push", hi);
    return r;
  }

  bool held() const { return (paused_ || optionsShown_) && !match_.replaying(); }
  // In a network game the other player hears what holds this one's view still.
  void tellHeld() {
    if (network_)
      network_->hold(paused_ ? net::Held::kPaused : optionsShown_ ? net::Held::kOptions : net::Held::kNothing);
  }

  std::string nameofplayer(std::uint8_t side) const {
    const MatchState& m = match_.state();
    if (network_) return network_->nameOf(side);
    return ::displayName(side, m.comp[side], m.skill[side], settings_.name[side]);
  }

  std::string boardCss(BoardColor role) const { return cssColor(boardColors_[static_cast<int>(role)]); }

  // The page holds no host: it is a guest of a network game or plays its own.
  play::Situation situation() const {
    play::Situation s;
    if (network_) s.network = play::Situation::Network::kGuest;
    s.thinking = thinking_;
    s.hintSearched = hintWanted_.has_value();
    return s;
  }

  void newgame() { startMatch(play::localMatch(settings_)); }

  void startMatch(const MatchOptions& options) {
    stopThinking();
    selected_ = 0;
    for (int k = 0; k < 3; ++k) boardColors_[k] = settings_.colors[k];
    boardChanged_ = true;
    match_.start(options);
  }

  // The computer's turn: the search goes to the worker; the bar shows its progress.
  void compturn() {
    ++thinkingTurn_;
    thinking_ = true;
    found_.reset();
    bar_ = 0;
    searchRequest_ = SearchRequest{match_.position(), searchGenerator().saved(), match_.rules(),
                                   match_.state().skill[match_.state().turn]};
  }

  void finishComputerTurn() {
    if (held() || !found_) return;
    const Found found = *found_;
    found_.reset();
    thinking_ = false;
    searchGenerator().restore(found.generator);
    selected_ = found.shot.disk;
    release(found.shot.x, found.shot.y);
    bar_ = 0;
  }

  // The computer's generator: the match's own, or in a network game one of
  // this player's, as the mirror only counts the numbers the host drew.
  Generator& searchGenerator() { return network_ ? ownRandom_ : match_.generator(); }

  void stopThinking() {
    ++thinkingTurn_;
    thinking_ = false;
    found_.reset();
    searchRequest_.reset();
    hintWanted_.reset();
  }

  // The hint's arrow: {release, shaftEnd, head: [tip, corner, corner], dot,
  // strokes: [{color, width}]} in picture pixels, each point [x, y]; or null.
  val hintArrow() const {
    const std::optional<ShotChoice>& hint = match_.hint();
    if (!hint) return val::null();
    const TShar& d = match_.state().disks[hint->disk];
    const std::optional<HintArrow> arrow = ::hintArrow(hint->x, hint->y, toPixel(d.x), toPixel(d.y));
    if (!arrow) return val::null();
    const auto point = [](const PicturePoint& p) {
      val v = val::array();
      v.call<void>("push", p.x);
      v.call<void>("push", p.y);
      return v;
    };
    val a = val::object();
    a.set("release", point(arrow->release));
    a.set("shaftEnd", point(arrow->shaftEnd));
    val head = val::array();
    for (const PicturePoint& p : arrow->head) head.call<void>("push", point(p));
    a.set("head", head);
    a.set("dot", kHintDotRadius);
    val strokes = val::array();
    for (const HintStroke& stroke : kHintStrokes) {
      val s = val::object();
      s.set("color", cssColor(stroke.color));
      s.set("width", stroke.width);
      strokes.call<void>("push", s);
    }
    a.set("strokes", strokes);
    return a;
  }

  void setMessage(const std::string& text) { lastMessage_ = text; }

  // Hands the page the local match to keep, whenever it rests between shots:
  // with its shots, and without them for a storage that has no room for them.
  void keepMatch() {
    if (network_ || match_.state().moving || match_.replaying()) return;
    if (match_.state().outcome.kind != MatchOutcome::kGoesOn) return;
    platform_.call<void>("keepMatch", keptMatch(true), keptMatch(false));
  }

  // ---- a network game ---------------------------------------------------
  void startNetworkGame(net::GuestOptions options, const MatchOptions& shown, const char* message) {
    if (network_) leaveNetworkGame();
    networkEnd_.reset();
    paused_ = false;
    ownRandom_.randomize();
    restHashes_.clear();
    now_ = pageClock();
    network_ = std::make_unique<play::NetworkPlayer>(
        match_, std::move(options), static_cast<play::PlayerEvents&>(*this), now_, play::systemRandom());
    tellHeld();
    startMatch(shown);
    setMessage(message);
    platform_.call<void>("connect");
  }

  // The page's monotonic clock, milliseconds (performance.now(), which the
  // script's networkTime passes too): it need not start near 0, so the game
  // hears it at its start and before every event of its connection.
  static std::int64_t pageClock() { return static_cast<std::int64_t>(val::global("performance").call<double>("now")); }
  void heardTime() {
    now_ = pageClock();
    network_->timePassed(now_);
  }

  // After each call into the game: a game that ended goes back to a local
  // one with this player's options; else the computer plays its side when due.
  void afterNetworkCall() {
    if (networkEnd_) {
      const std::string message = *networkEnd_;
      network_.reset();
      networkEnd_.reset();
      platform_.call<void>("seatChanged");
      platform_.call<void>("disconnect");
      match_.generator().randomize();
      newgame();
      setMessage(message);
      return;
    }
    // Called once the game's call has returned, never from inside its report:
    // the shot goes back into the session.
    if (network_ && network_->computersTurn() && !thinking_) compturn();
  }

  // ---- what the network game reports ------------------------------------
  void send(net::ConnectionId, const std::string& frame) override { platform_.call<void>("send", frame); }
  void close(net::ConnectionId, const std::string& /*reason*/) override { platform_.call<void>("disconnect"); }
  void reconnect() override { platform_.call<void>("connect"); }
  void show(const std::string& message) override { setMessage(message); }
  // The page shows how many watch beside the board (networkWatchers).
  bool watchersInMessage() const override { return false; }
  void seatsChanged() override {
    platform_.call<void>("seatChanged");
    boardChanged_ = true;
  }
  void interrupted() override {
    selected_ = 0;
    stopThinking();
  }
  void rested() override {
    boardChanged_ = true;
    if (restHashes_.size() < kMostRestHashes) restHashes_.push_back(match_.stateHash());
  }
  void matchEnded(int /*number*/, const std::string& record, std::uint64_t /*hash*/) override {
    // A watcher's history is of its own matches: another's game is only shown.
    if (!watchingNetworkGame()) platform_.call<void>("appendHistory", record);
  }
  // The game is dropped, and the connection, once the call that brought the end has returned.
  void ended(const std::string& message) override {
    if (!networkEnd_) networkEnd_ = message;
  }

  // ---- what the match reports -------------------------------------------
  void diskStands(int) override {}
  void diskMoved(int, Real, Real) override { boardChanged_ = true; }
  void diskLeft(int disk) override {
    boardChanged_ = true;
    playSound(leavingSound(match_.state().disks[disk].speed));
  }
  void disksStruck(int, int, Real impact) override { playSound(contactSound(impact)); }
  // The page plays the game's sounds, unless they are off or the game is paused.
  void playSound(const std::optional<SoundCue>& cue) {
    if (!cue || !settings_.sound || paused_) return;
    platform_.call<void>("playSound", std::string(cue->kind == SoundKind::kContact ? "contact" : "leaving"),
                         cue->volume);
  }
  void battleSetUp() override {
    for (int k = 1; k <= kDisks; ++k) diskColors_[k] = settings_.colors[sideOfDisk(k) == 0 ? 3 : 4];
    bar_ = 0;
    boardChanged_ = true;
  }
  void battleEnded(const MatchOutcome& outcome) override {
    setMessage(texts::battleEnded(outcome, nameofplayer(outcome.winner)));
  }
  void matchEnded(std::uint8_t winner) override {
    const std::array<std::string, 2> names{nameofplayer(0), nameofplayer(1)};
    endNames_ = names;
    pendingRecord_ = historyRecord(platform_.call<std::string>("date"), platform_.call<std::string>("timeOfDay"), names,
                                   match_.state().beginner, winner);
  }
  void replayEnded() override {
    boardChanged_ = true;
    setMessage(texts::kWatched);
  }
  std::any picture() const override { return diskColors_; }
  void pictureRestored(const std::any& picture) override {
    if (const auto* colors = std::any_cast<std::array<std::uint32_t, kDisks + 1>>(&picture)) diskColors_ = *colors;
    selected_ = 0;
    bar_ = 0;
    boardChanged_ = true;
  }

  val platform_;
  Match match_;
  Settings settings_;
  std::array<std::uint32_t, 3> boardColors_{};          // table, light, dark, as painted at the match's start
  std::array<std::uint32_t, kDisks + 1> diskColors_{};  // as given at the battle's set-up; [0] unused
  std::int32_t selected_ = 0;
  int bar_ = 0;
  bool paused_ = false;
  bool optionsShown_ = false;
  bool boardChanged_ = true;
  std::string lastMessage_ = texts::kLastMessage;
  std::string pendingRecord_;
  std::array<std::string, 2> endNames_;  // the sides' names as the last match ended

  bool thinking_ = false;
  std::uint64_t thinkingTurn_ = 0;  // counts the searches begun and dropped, so late answers are ignored
  std::optional<SearchRequest> searchRequest_;
  std::optional<Found> found_;
  std::uint64_t hintTurn_ = 0;
  std::optional<Position> hintWanted_;  // the position a hint is searched for

  // A network game on this match.
  std::unique_ptr<play::NetworkPlayer> network_;
  static constexpr std::size_t kMostRestHashes = 100000;
  std::vector<std::uint64_t> restHashes_;  // every rest of the network game, for tests
  std::int64_t now_ = 0;                   // milliseconds, as the page's clock said last
  Shown lastShown_;                        // what the page was last told it shows
  std::optional<std::string> networkEnd_;  // the message of a network game that ended
  Generator ownRandom_;                    // this player's computer's, in a network game
};

// The samples of one of the game's sounds ("contact" or "leaving") at `rate` a second, for Web Audio.
val soundSamplesFor(const std::string& kind, int rate) {
  const std::vector<float> samples = soundSamples(kind == "contact" ? SoundKind::kContact : SoundKind::kLeaving, rate);
  return val::global("Float32Array").new_(val(emscripten::typed_memory_view(samples.size(), samples.data())));
}

// For measurements: the shared positions by name, as the command-line tool writes them.
val sharedPositions() {
  val list = val::array();
  for (const Scenario& s : scenarios()) {
    val o = val::object();
    o.set("name", s.name);
    o.set("position", positionToJson(s.position).dump());
    list.call<void>("push", o);
  }
  return list;
}

// For measurements: what the worker is handed for the computer at `level`
// playing the side to move of `positionJson` at the given random factor, the
// other side a person when only the computer's shots are bent.
std::string searchRequestFor(const std::string& positionJson, int level, int rndfactor, bool rndcomponly) {
  SearchRequest request{parsePosition(positionJson, "position"), {}, {}, level};
  request.rules.rndfactor = rndfactor;
  request.rules.rndcomponly = rndcomponly;
  request.rules.comp[1 - request.position.turn] = false;
  return toHex(request);
}

// What a person typed or opened, read as a game's address: {server, page,
// join, watch} (net/links.h), or null when it is none.
val gameAddress(const std::string& typed) {
  const std::optional<net::GameAddress> address = net::readGameAddress(typed);
  if (!address) return val::null();
  val o = val::object();
  o.set("server", address->server);
  o.set("page", address->page);
  // The codes as a person reads them, for the dialog's field.
  o.set("join", address->join.empty() ? "" : net::shownJoinCode(address->join));
  o.set("watch", address->watch.empty() ? "" : net::shownJoinCode(address->watch));
  return o;
}

// The game's class as the page sees it: every call that may change the
// game (a method that is not const) tells the page afterwards whether what it
// shows changed, so the page never asks on a timer.
template <class C>
class ToldClass : public emscripten::class_<C> {
 public:
  using emscripten::class_<C>::class_;

  template <class... Constructor>
  const ToldClass& constructor() const {
    emscripten::class_<C>::template constructor<Constructor...>();
    return *this;
  }
  template <class F>
  const ToldClass& class_function(const char* name, F f) const {
    emscripten::class_<C>::class_function(name, f);
    return *this;
  }
  template <class R, class... A>
  const ToldClass& function(const char* name, R (C::*method)(A...) const) const {
    emscripten::class_<C>::function(name, method);
    return *this;
  }
  template <class R, class... A>
  const ToldClass& function(const char* name, R (C::*method)(A...)) const {
    emscripten::class_<C>::function(name, std::function<R(C&, A...)>([method](C& game, A... args) -> R {
                                      if constexpr (std::is_void_v<R>) {
                                        (game.*method)(std::forward<A>(args)...);
                                        game.tellIfChanged();
                                      } else {
                                        R result = (game.*method)(std::forward<A>(args)...);
                                        game.tellIfChanged();
                                        return result;
                                      }
                                    }));
    return *this;
  }
};

EMSCRIPTEN_BINDINGS(diskbattle) {
  using namespace emscripten;
  function("chooseShotFor", &chooseShotFor);
  function("sharedPositions", &sharedPositions);
  function("searchRequestFor", &searchRequestFor);
  function("soundSamples", &soundSamplesFor);
  function("gameAddress", &gameAddress);
  function(
      "cleanName", +[](std::string text) { return cleanName(std::move(text)); });
  ToldClass<WebGame>("WebGame")
      .constructor<val>()
      .function("replayFrom", &WebGame::replayFrom)
      .function("startUp", &WebGame::startUp)
      .function("options", &WebGame::options)
      .function("setOptions", &WebGame::setOptions)
      .function("settingsText", &WebGame::settingsText)
      .function("loadSettingsText", &WebGame::loadSettingsText)
      .function("setShownHeight", &WebGame::setShownHeight)
      .function("shownHeight", &WebGame::shownHeight)
      .function("showOptions", &WebGame::showOptions)
      .function("closeOptions", &WebGame::closeOptions)
      .function("optionsShown", &WebGame::optionsShown)
      .function("panelLooks", &WebGame::panelLooks)
      .function("previewRandomFactor", &WebGame::previewRandomFactor)
      .function("previewLevel", &WebGame::previewLevel)
      .function("endPreview", &WebGame::endPreview)
      .function("tick", &WebGame::tick)
      .function("keptMatch", &WebGame::keptMatch)
      .function("restoreMatch", &WebGame::restoreMatch)
      .function("moving", &WebGame::moving)
      .function("press", &WebGame::press)
      .function("drag", &WebGame::drag)
      .function("release", &WebGame::release)
      .function("cancelPress", &WebGame::cancelPress)
      .function("selected", &WebGame::selected)
      .function("takeSearchRequest", &WebGame::takeSearchRequest)
      .function("searchProgress", &WebGame::searchProgress)
      .function("searchFound", &WebGame::searchFound)
      .function("thinking", &WebGame::thinking)
      .function("newGame", &WebGame::newGame)
      .function("pause", &WebGame::pause)
      .function("paused", &WebGame::paused)
      .function("pauseItem", &WebGame::pauseItem)
      .function("commands", &WebGame::commands)
      .function("takeBack", &WebGame::takeBack)
      .function("watchAgain", &WebGame::watchAgain)
      .function("hintRequest", &WebGame::hintRequest)
      .function("hintFound", &WebGame::hintFound)
      .class_function("captions", &WebGame::captions)
      .class_function("layout", &WebGame::layout)
      .class_function("storageNotice", &WebGame::storageNotice)
      .function("lastMessage", &WebGame::lastMessage)
      .function("aboutText", &WebGame::aboutText)
      .function("helpTitle", &WebGame::helpTitle)
      .function("helpText", &WebGame::helpText)
      .function("standingText", &WebGame::standingText)
      .function("bar", &WebGame::bar)
      .function("turnColor", &WebGame::turnColor)
      .function("turnName", &WebGame::turnName)
      .class_function("accessibleNames", &WebGame::accessibleNames)
      .function("displayName", &WebGame::displayName)
      .function("takeBoardChanged", &WebGame::takeBoardChanged)
      .function("board", &WebGame::board)
      .function("position", &WebGame::position)
      .function("setPosition", &WebGame::setPosition)
      .function("stateHash", &WebGame::stateHash)
      .function("joinNetworkGame", &WebGame::joinNetworkGame)
      .function("createNetworkGame", &WebGame::createNetworkGame)
      .function("rejoinNetworkGame", &WebGame::rejoinNetworkGame)
      .function("networkSeat", &WebGame::networkSeat)
      .function("leaveNetworkGame", &WebGame::leaveNetworkGame)
      .function("watchNetworkGame", &WebGame::watchNetworkGame)
      .function("networkLinks", &WebGame::networkLinks)
      .function("networkRestHashes", &WebGame::networkRestHashes)
      .function("networkWatchers", &WebGame::networkWatchers)
      .function("watchingNetworkGame", &WebGame::watchingNetworkGame)
      .function("inNetworkGame", &WebGame::inNetworkGame)
      .function("networkSeated", &WebGame::networkSeated)
      .function("networkCode", &WebGame::networkCode)
      .function("networkRests", &WebGame::networkRests)
      .function("networkOpened", &WebGame::networkOpened)
      .function("networkReceived", &WebGame::networkReceived)
      .function("networkClosed", &WebGame::networkClosed)
      .function("networkTime", &WebGame::networkTime);
}
