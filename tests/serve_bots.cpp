// Bots that play games through `diskbattle-cli serve`, many connections in one
// process: each game's creator and joiner speak the protocol, choose their
// shots by a cheap rule (a random disk of their side, a random release point)
// and rejoin with their code, side and seat's secret when a connection drops.
//
//   serve_bots --url ws://127.0.0.1:P --games N --matches M
//     plays N games until each has finished M matches, checks that both
//     players got the same records, prints them, and exits 0.
//   serve_bots --url ws://127.0.0.1:P --load 250,500,1000 --seconds S --server-pid PID[,PID...] [--watchers N]
//              [--redis-pid PID] [--proxy-pid PID[,PID...]]
//     holds that many games at once, in turn, each shooting every --think-ms,
//     and prints for each the 99th percentile of the time from a shot sent to
//     its "fired" reaching both players, the server's memory and its processor
//     time a shot (of all the servers named together), and Redis's when named.
//     --processes K spreads the games over K bot processes (each holds at most
//     as many connections as one process may open), measured together.
// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>
// clang-format off
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
// clang-format on
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/arena.h"
#include "cli/websocket_connection.h"
#include "net/messages.h"
#include "net/net.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

double nowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Game;

// One player of a game on one connection at a time.
class Player : public std::enable_shared_from_this<Player> {
 public:
  Player(asio::io_context& io, Game& game, int side) : io_(io), game_(game), side_(side) {}
  void connect();
  void send(const std::string& frame) {
    if (!link_ || !open_) return;
    lastSent_ = nowMs();
    link_->send(frame);
  }
  void beat(double now) {
    if (open_ && now - lastSent_ > net::kBeatMs) send(net::beatFrame());
  }
  int side() const { return side_; }
  bool open() const { return open_; }
  double lastSent_ = 0;
  std::string secret;  // the seat's, from the welcome that gave it: a rejoin takes the seat back with it
  int losses = 0;      // open connections lost: each a "Connection lost" a player would see

 private:
  // Connection `connection` is gone; calls for a connection already given up are ignored.
  void lost(std::uint64_t connection);
  asio::io_context& io_;
  Game& game_;
  int side_;
  std::shared_ptr<wire::PlainConnection> link_;
  bool open_ = false;
  std::uint64_t connection_ = 0;  // the current connection's number: its handshake and its loss may both fail
};

struct Options {
  std::string host = "127.0.0.1", port;
  int games = 1, matches = 1;
  int watchers = 0;         // a game's, each on a connection of its own through the watch code
  bool transcript = false;  // each game's shots and rests, printed at the end
  std::vector<int> load;
  double seconds = 10, thinkMs = 1000;
  std::vector<int> serverPids;
  int redisPid = 0;
  std::vector<int> proxyPids;  // HAProxy's processes, whose cores' time is shown
  int processes = 1;
  unsigned firstSeed = 1;  // of the games of this process: each bot process plays games of its own
};

struct Totals {
  std::vector<double> latencies;  // ms, the later of the two players' "fired"
  std::vector<double> watched;    // ms, from a shot sent to its "fired" reaching a watcher
  long watching = 0;              // watchers welcomed and not gone
  long shots = 0, rejoins = 0, faults = 0;
};

class Watcher;

struct Game {
  Options& options;
  Totals& totals;
  std::mt19937 random;  // the shots: a seeded game's depend on its rests alone
  std::mt19937 pace;    // when they go, however the frames' order falls
  std::string code;
  std::shared_ptr<Player> players[2];
  std::string watchCode;
  std::vector<std::shared_ptr<Watcher>> watchers;
  void startWatchers();
  MatchState state;
  std::int64_t move = -1;
  bool alone = true;
  double shotSentAt = 0;  // 0: no shot on its way
  // The shot being timed, until both players heard it fired: one player may
  // hear its rest before the other hears it fired, when their servers differ.
  double timedAt = 0;
  std::int64_t timedMove = -1;
  bool heard[2] = {false, false};
  double nextShotAt = 0;
  std::map<int, std::string> records[2];  // match -> lines, as each player got it
  std::vector<std::string> shots;         // the shots' frames, as sent
  std::vector<std::string> transcript;    // "fired FRAME" and "rest MOVE HASH", as the creator heard them
  std::string broken;                     // the rule a rest broke, which would have the game play for ever

  Game(Options& o, Totals& t, unsigned seed) : options(o), totals(t), random(seed), pace(~seed) {}

  void take(const MatchState& rest) {
    state = rest;
    if (state.moving || !broken.empty()) return;
    try {
      checkRest(state);
    } catch (const BrokenMatch& rule) {
      broken = rule.what();
    }
  }

  void received(Player& p, std::string_view frame) {
    std::string fault;
    const std::optional<net::Message> m = net::parseMessage(frame, net::Sender::kHost, fault);
    if (!m) {
      std::cerr << "serve_bots: the server sent " << fault << "\n";
      ++totals.faults;
      return;
    }
    switch (m->type) {
      case net::Message::kCreated:
        code = m->code;
        watchCode = m->watchCode;
        players[1]->connect();
        startWatchers();
        break;
      case net::Message::kWelcome:
        if (m->side != p.side()) ++totals.faults;
        if (!m->secret.empty()) p.secret = m->secret;
        take(m->state);
        move = m->move;
        alone = m->alone;
        shotSentAt = 0;  // a shot sent before is asked for again
        if (m->record) takeRecord(p, *m->record);
        schedule();
        break;
      case net::Message::kFired:
        if (p.side() == 0 && !playedAll(0)) transcript.push_back("fired " + std::string(frame));
        if (timedAt > 0 && m->move == timedMove && !heard[p.side()]) {
          heard[p.side()] = true;
          if (heard[1 - p.side()]) {
            totals.latencies.push_back(nowMs() - timedAt);
            ++totals.shots;
            timedAt = 0;
          }
        }
        break;
      case net::Message::kRest:
        // Both players hear each rest; the game's state follows the later.
        if (p.side() == 0 && !playedAll(0)) {
          transcript.push_back("rest " + std::to_string(m->move) + " " + std::to_string(m->hash));
        }
        if (m->move > move) {
          take(m->state);
          move = m->move;
          shotSentAt = 0;
          schedule();
        }
        break;
      case net::Message::kRecord:
        takeRecord(p, *m->record);
        break;
      case net::Message::kError:
      case net::Message::kBye:
        std::cerr << "serve_bots: " << code << " side " << p.side() << ": " << m->reason << "\n";
        break;
      default:
        break;
    }
  }
  void takeRecord(Player& p, const net::Record& r) {
    records[p.side()][r.match] = r.lines;
    p.send(net::gotFrame(r.match));
  }
  void schedule() { nextShotAt = nowMs() + options.thinkMs * (0.5 + std::uniform_real_distribution<>(0, 1)(pace)); }
  // Whether `side` has the records of all the matches the game plays. What it
  // hears after that (the next match's start, while the other side waits for
  // its record) depends on the timing, so it is left out of the transcript.
  bool playedAll(int side) const { return static_cast<int>(records[side].size()) >= options.matches; }
  bool done() const { return playedAll(0) && playedAll(1); }
  // The side to move shoots a random disk of its own towards a random point, once its time comes.
  void maybeShoot(double now) {
    // A game that has played its matches shoots no more while the others finish theirs.
    if (done() || !broken.empty() || alone || shotSentAt > 0 || move < 0 || state.moving || now < nextShotAt) return;
    Player& p = *players[state.turn];
    if (!p.open()) return;
    std::vector<int> disks;
    for (int d = 1; d <= kDisks; ++d) {
      if (sideOfDisk(d) == state.turn && state.disks[d].alive) disks.push_back(d);
    }
    if (disks.empty()) return;
    const int disk = disks[std::uniform_int_distribution<std::size_t>(0, disks.size() - 1)(random)];
    std::uniform_int_distribution<int> point(40, kPictureSize - 40);
    shotSentAt = timedAt = now;
    timedMove = move;
    heard[0] = heard[1] = false;
    const std::string shot = net::shotFrame(move, disk, point(random), point(random));
    shots.push_back(shot);
    p.send(shot);
  }
};

// One watcher of a game: it follows the game through its watch code and counts how soon each shot reaches it.
class Watcher : public std::enable_shared_from_this<Watcher> {
 public:
  Watcher(asio::io_context& io, Game& game) : io_(io), game_(game) {}
  void connect() {
    link_ = std::make_shared<wire::PlainConnection>(io_);
    auto resolver = std::make_shared<tcp::resolver>(io_);
    resolver->async_resolve(
        game_.options.host, game_.options.port,
        [self = shared_from_this(), resolver](beast::error_code ec, tcp::resolver::results_type results) {
          if (ec) return;
          beast::get_lowest_layer(self->link_->ws())
              .async_connect(results, [self](beast::error_code ec, const tcp::endpoint&) {
                if (ec) return;
                self->link_->ws().async_handshake(self->game_.options.host, "/ws", [self](beast::error_code ec) {
                  if (ec) return;
                  const std::weak_ptr<Watcher> weak = self;
                  self->link_->start(
                      [weak](const std::string& frame) {
                        if (const auto w = weak.lock()) w->received(frame);
                      },
                      [weak] {
                        const auto w = weak.lock();
                        if (!w) return;
                        if (w->welcomed_) --w->game_.totals.watching;
                        w->open_ = false;
                      });
                  self->open_ = true;
                  self->write(net::watchFrame(self->game_.watchCode));
                });
              });
        });
  }
  void beat(double now) {
    if (open_ && now - lastSent_ > net::kBeatMs) write(net::beatFrame());
  }

 private:
  void write(const std::string& frame) {
    lastSent_ = nowMs();
    link_->send(frame);
  }
  void received(const std::string& frame) {
    std::string fault;
    const auto m = net::parseMessage(frame, net::Sender::kHost, fault);
    if (m && m->type == net::Message::kWelcome && !welcomed_) {
      welcomed_ = true;
      ++game_.totals.watching;
    } else if (m && m->type == net::Message::kFired && game_.shotSentAt > 0) {
      game_.totals.watched.push_back(nowMs() - game_.shotSentAt);
    }
  }
  asio::io_context& io_;
  Game& game_;
  std::shared_ptr<wire::PlainConnection> link_;
  bool open_ = false, welcomed_ = false;
  double lastSent_ = 0;
};

void Game::startWatchers() {
  for (auto& w : watchers) w->connect();
}

void Player::connect() {
  const std::uint64_t connection = ++connection_;
  open_ = false;
  link_ = std::make_shared<wire::PlainConnection>(io_);
  auto resolver = std::make_shared<tcp::resolver>(io_);
  resolver->async_resolve(
      game_.options.host, game_.options.port,
      [self = shared_from_this(), link = link_, resolver, connection](beast::error_code ec,
                                                                      tcp::resolver::results_type results) {
        if (ec) return self->lost(connection);
        beast::get_lowest_layer(link->ws())
            .async_connect(results, [self, link, connection](beast::error_code ec, const tcp::endpoint&) {
              if (ec) return self->lost(connection);
              beast::get_lowest_layer(link->ws()).expires_never();
              link->ws().async_handshake(self->game_.options.host, "/", [self, link, connection](beast::error_code ec) {
                if (ec) return self->lost(connection);
                // Weakly: the connection keeps these calls, which must not keep the player.
                const std::weak_ptr<Player> weak = self;
                link->start(
                    [weak, connection](const std::string& frame) {
                      const auto p = weak.lock();
                      if (p && connection == p->connection_) p->game_.received(*p, frame);
                    },
                    [weak, connection] {
                      if (const auto p = weak.lock()) p->lost(connection);
                    });
                self->open_ = true;
                Game& g = self->game_;
                if (g.code.empty()) {
                  MatchOptions o;
                  o.comp[0] = true;
                  o.skill[0] = -4;
                  o.rndfactor = 2;
                  self->send(net::createFrame("Bot", o));
                } else {
                  self->send(net::joinFrame(g.code, "Bot", true, -4, self->side_, self->secret));
                }
              });
            });
      });
}

// A dropped connection tries again after a while, as a player's client does.
void Player::lost(std::uint64_t connection) {
  if (connection != connection_) return;
  ++connection_;
  const bool wasOpen = open_;
  open_ = false;
  if (link_) link_->cut();
  link_.reset();
  if (wasOpen) {
    ++game_.totals.rejoins;
    ++losses;
  }
  auto timer = std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(500));
  auto self = shared_from_this();
  timer->async_wait([self, timer](beast::error_code) {
    if (self->game_.code.empty() && self->side_ == 1) return;
    self->connect();
  });
}

long pageKiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

double cpuSeconds(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 14) utime = std::atol(field.c_str());
    if (k == 15) stime = std::atol(field.c_str());
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long pageKiB(const std::vector<int>& pids) {
  long kib = 0;
  for (const int pid : pids) kib += pageKiB(pid);
  return kib;
}

double cpuSeconds(const std::vector<int>& pids) {
  double seconds = 0;
  for (const int pid : pids) seconds += cpuSeconds(pid);
  return seconds;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

class Bots {
 public:
  explicit Bots(Options& options) : options_(options), timer_(io_) {}

  // Games are opened a few at a time so the server's backlog holds them.
  void open(int games) {
    while (static_cast<int>(games_.size()) < games) {
      auto g = std::make_unique<Game>(options_, totals_, options_.firstSeed + static_cast<unsigned>(games_.size()));
      for (int side = 0; side < 2; ++side) g->players[side] = std::make_shared<Player>(io_, *g, side);
      for (int k = 0; k < options_.watchers; ++k) g->watchers.push_back(std::make_shared<Watcher>(io_, *g));
      g->players[0]->connect();
      games_.push_back(std::move(g));
      if (games_.size() % 50 == 0) runFor(50);
    }
  }
  // Runs the bots for `ms`, or until `stop` says so.
  void runFor(double ms, const std::function<bool()>& stop = {}) {
    const double end = nowMs() + ms;
    bool finished = false;
    tick(end, stop, finished);
    io_.restart();
    while (!finished && io_.run_one()) {
    }
  }
  std::size_t playing() const {
    return static_cast<std::size_t>(
        std::count_if(games_.begin(), games_.end(), [](const auto& g) { return !g->alone; }));
  }
  Totals& totals() { return totals_; }
  std::vector<std::unique_ptr<Game>>& games() { return games_; }

 private:
  void tick(double end, std::function<bool()> stop, bool& finished) {
    timer_.expires_after(std::chrono::milliseconds(5));
    timer_.async_wait([this, end, stop, &finished](beast::error_code) {
      const double now = nowMs();
      for (auto& g : games_) {
        g->maybeShoot(now);
        for (auto& p : g->players) p->beat(now);
        for (auto& w : g->watchers) w->beat(now);
      }
      if (now >= end || (stop && stop())) {
        finished = true;
        return;
      }
      tick(end, stop, finished);
    });
  }

  Options& options_;
  asio::io_context io_;
  asio::steady_timer timer_;
  Totals totals_;
  std::vector<std::unique_ptr<Game>> games_;
};

int playMatches(Options& options) {
  Bots bots(options);
  bots.open(options.games);
  bots.runFor(options.seconds * 1000, [&] {
    return std::all_of(bots.games().begin(), bots.games().end(), [](const auto& g) { return g->done(); }) ||
           std::any_of(bots.games().begin(), bots.games().end(), [](const auto& g) { return !g->broken.empty(); });
  });
  int bad = 0;
  for (const auto& g : bots.games()) {
    if (!g->broken.empty()) {
      std::cout << "game " << g->code << ": a broken match: " << g->broken << "\n";
      ++bad;
    } else if (!g->done()) {
      std::cout << "game " << g->code << " unfinished: " << g->records[0].size() << " and " << g->records[1].size()
                << " records\n";
      ++bad;
      continue;
    }
    if (g->records[0] != g->records[1]) {
      std::cout << "game " << g->code << ": the players' records differ\n";
      ++bad;
    }
    for (const auto& [match, lines] : g->records[0]) {
      std::string shown = lines;
      std::erase(shown, '\r');
      std::cout << "game " << g->code << " match " << match << "\n" << shown;
    }
    if (options.transcript) {
      for (const std::string& shot : g->shots) std::cout << "  shot " << shot << "\n";
      for (const std::string& line : g->transcript) std::cout << "  " << line << "\n";
    }
  }
  int mostLosses = 0;
  for (const auto& g : bots.games()) mostLosses = std::max({mostLosses, g->players[0]->losses, g->players[1]->losses});
  std::cout << "most connections lost by one player: " << mostLosses << "\n";
  std::cout << "shots " << bots.totals().shots << ", rejoins " << bots.totals().rejoins << ", faults "
            << bots.totals().faults << "\n";
  return bad == 0 && bots.totals().faults == 0 ? 0 : 1;
}

// What one load step measured at the bots: the games playing and the shots of the measured seconds.
struct StepResult {
  std::size_t playing = 0;
  long shots = 0, watching = 0, rejoins = 0;
  std::vector<double> latencies, watched;
  void add(const StepResult& other) {
    playing += other.playing;
    rejoins += other.rejoins;
    shots += other.shots;
    watching += other.watching;
    latencies.insert(latencies.end(), other.latencies.begin(), other.latencies.end());
    watched.insert(watched.end(), other.watched.begin(), other.watched.end());
  }
};

// Holds `games` games, settles them and measures them for the options' seconds.
StepResult measureStep(Bots& bots, int games, const Options& options, const std::function<void()>& settled) {
  bots.open(games);
  bots.runFor(30000, [&] { return bots.playing() >= static_cast<std::size_t>(games); });
  bots.runFor(2000);  // settle
  settled();
  bots.totals().latencies.clear();
  bots.totals().watched.clear();
  const long shotsBefore = bots.totals().shots, rejoinsBefore = bots.totals().rejoins;
  bots.runFor(options.seconds * 1000);
  return {bots.playing(),          bots.totals().shots - shotsBefore,
          bots.totals().watching,  bots.totals().rejoins - rejoinsBefore,
          bots.totals().latencies, bots.totals().watched};
}

// A bot process's side of a spread measurement: each step's games on a line
// from the parent ("open N"), "ready" once they play, then "measure" starts the
// measured seconds and the result goes back on one line. The games play on
// while the next line is awaited.
void writeAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) std::exit(1);
    done += static_cast<std::size_t>(n);
  }
}
std::string readLine(int fd) {
  std::string line;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}
bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

[[noreturn]] void botProcess(Options options, int fd) {
  Bots bots(options);
  for (;;) {
    const std::string command = readLine(fd);
    if (command.rfind("open ", 0) != 0) std::exit(bots.totals().faults == 0 ? 0 : 1);
    const StepResult r = measureStep(bots, std::stoi(command.substr(5)), options, [&] {
      writeAll(fd, "ready\n");
      bots.runFor(1e9, [&] { return readable(fd); });
      readLine(fd);  // "measure"
    });
    std::ostringstream out;
    out << r.playing << ' ' << r.shots << ' ' << r.watching << ' ' << r.rejoins << ' ' << r.latencies.size();
    for (const double l : r.latencies) out << ' ' << l;
    out << ' ' << r.watched.size();
    for (const double w : r.watched) out << ' ' << w;
    out << '\n';
    writeAll(fd, out.str());
    bots.runFor(1e9, [&] { return readable(fd); });
  }
}

StepResult readResult(int fd) {
  std::istringstream in(readLine(fd));
  StepResult r;
  std::size_t n = 0;
  in >> r.playing >> r.shots >> r.watching >> r.rejoins >> n;
  r.latencies.resize(n);
  for (double& l : r.latencies) in >> l;
  in >> n;
  r.watched.resize(n);
  for (double& w : r.watched) in >> w;
  return r;
}

int measureLoad(Options& options) {
  // The bot processes, forked before any connection; each plays a share of every step's games.
  std::vector<int> processFds;
  std::vector<int> processPids;
  for (int k = 0; options.processes > 1 && k < options.processes; ++k) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 2;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      for (const int fd : processFds) ::close(fd);
      options.firstSeed = 1 + static_cast<unsigned>(k) * 1000000;
      botProcess(options, fds[1]);
    }
    ::close(fds[1]);
    processFds.push_back(fds[0]);
    processPids.push_back(pid);
  }
  Bots bots(options);
  const long baseKiB = pageKiB(options.serverPids);
  const long redisBaseKiB = options.redisPid ? pageKiB(options.redisPid) : 0;
  int best = 0;
  std::printf("%8s %8s %10s %10s %10s %12s %14s %9s %14s\n", "games", "shots", "p50 ms", "p99 ms", "max ms",
              "RSS KiB/game", "CPU ms/shot", "watchers", "watch p99 ms");
  for (const int games : options.load) {
    double cpuBefore = 0, redisBefore = 0, botsBefore = 0, proxyBefore = 0;
    const auto settled = [&] {
      proxyBefore = cpuSeconds(options.proxyPids);
      botsBefore = cpuSeconds(processPids.empty() ? std::vector<int>{getpid()} : processPids);
      cpuBefore = cpuSeconds(options.serverPids);
      redisBefore = options.redisPid ? cpuSeconds(options.redisPid) : 0;
    };
    StepResult r;
    if (processFds.empty()) {
      r = measureStep(bots, games, options, settled);
    } else {
      const int n = static_cast<int>(processFds.size());
      for (int k = 0; k < n; ++k)
        writeAll(processFds[k], "open " + std::to_string(games * (k + 1) / n - games * k / n) + "\n");
      for (const int fd : processFds) readLine(fd);
      settled();
      for (const int fd : processFds) writeAll(fd, "measure\n");
      ::usleep(static_cast<useconds_t>(options.seconds * 1e6));
      for (const int fd : processFds) r.add(readResult(fd));
    }
    const double cpu = cpuSeconds(options.serverPids) - cpuBefore;
    const double proxyCpu = cpuSeconds(options.proxyPids) - proxyBefore;
    const double botsCpu = cpuSeconds(processPids.empty() ? std::vector<int>{getpid()} : processPids) - botsBefore;
    const double p99 = percentile(r.latencies, 0.99);
    const long kib = options.serverPids.empty() ? 0 : pageKiB(options.serverPids) - baseKiB;
    std::printf("%8zu %8ld %10.2f %10.2f %10.2f %12.1f %14.3f %9ld %14.2f\n", r.playing, r.shots,
                percentile(r.latencies, 0.5), p99,
                r.latencies.empty() ? 0.0 : *std::max_element(r.latencies.begin(), r.latencies.end()),
                static_cast<double>(kib) / games, r.shots > 0 ? 1000 * cpu / static_cast<double>(r.shots) : 0.0,
                r.watching, percentile(r.watched, 0.99));
    // Where the time went: a part whose cores are near 1 each is the limit.
    std::printf("%8s connections lost %ld; cores busy: the servers %.2f of %zu, the bots %.2f of %zu\n", "", r.rejoins,
                cpu / options.seconds, options.serverPids.size(), botsCpu / options.seconds,
                std::max<std::size_t>(1, processPids.size()));
    if (!options.proxyPids.empty()) {
      std::printf("%8s HAProxy's cores busy %.2f of %zu\n", "", proxyCpu / options.seconds, options.proxyPids.size());
    }
    if (options.redisPid && r.shots > 0) {
      const double redisCpu = cpuSeconds(options.redisPid) - redisBefore;
      std::printf("%8s redis: RSS KiB/game %.1f, CPU ms/shot %.3f, its core busy %.2f\n", "",
                  static_cast<double>(pageKiB(options.redisPid) - redisBaseKiB) / games,
                  1000 * redisCpu / static_cast<double>(r.shots), redisCpu / options.seconds);
    }
    std::fflush(stdout);
    if (r.playing < static_cast<std::size_t>(games) || r.shots == 0) break;
    if (p99 <= 100) best = games;
  }
  std::printf("most games held with the 99th percentile within 100 ms: %d\n", best);
  int faults = bots.totals().faults == 0 ? 0 : 1;
  for (std::size_t k = 0; k < processFds.size(); ++k) {
    writeAll(processFds[k], "end\n");
    int status = 0;
    ::waitpid(processPids[k], &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) faults = 1;
  }
  return faults;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string url;
  for (int k = 1; k + 1 < argc; k += 2) {
    const std::string key = argv[k], value = argv[k + 1];
    if (key == "--url") {
      url = value;
    } else if (key == "--games") {
      options.games = std::stoi(value);
    } else if (key == "--matches") {
      options.matches = std::stoi(value);
    } else if (key == "--seconds") {
      options.seconds = std::stod(value);
    } else if (key == "--think-ms") {
      options.thinkMs = std::stod(value);
    } else if (key == "--watchers") {
      options.watchers = std::stoi(value);
    } else if (key == "--server-pid") {
      std::istringstream list(value);
      for (std::string pid; std::getline(list, pid, ',');) options.serverPids.push_back(std::stoi(pid));
    } else if (key == "--transcript") {
      options.transcript = value == "1";
    } else if (key == "--proxy-pid") {
      std::istringstream list(value);
      for (std::string pid; std::getline(list, pid, ',');) options.proxyPids.push_back(std::stoi(pid));
    } else if (key == "--processes") {
      options.processes = std::stoi(value);
    } else if (key == "--redis-pid") {
      options.redisPid = std::stoi(value);
    } else if (key == "--load") {
      std::istringstream list(value);
      for (std::string n; std::getline(list, n, ',');) options.load.push_back(std::stoi(n));
    } else {
      std::cerr << "serve_bots: unknown option " << key << "\n";
      return 2;
    }
  }
  const std::string prefix = "ws://";
  const std::size_t colon = url.rfind(':');
  if (url.rfind(prefix, 0) != 0 || colon < prefix.size()) {
    std::cerr << "serve_bots: --url ws://HOST:PORT is needed\n";
    return 2;
  }
  options.host = url.substr(prefix.size(), colon - prefix.size());
  options.port = url.substr(colon + 1);
  while (!options.port.empty() && options.port.back() == '/') options.port.pop_back();
  return options.load.empty() ? playMatches(options) : measureLoad(options);
}
