// diskbattle-cli serve: a room server. Any number of games, each named by its
// code, between two remote players; net::Rooms holds the games and every check,
// this file carries WebSocket frames (Boost.Beast on one Asio io_context), the
// time and the limits of each address; GameFiles keeps every game in
// STATE-DIR at every change, before any player hears of it, so a restart or a
// crash loses none.

#include "cli/accept_waiting.h"
#include "cli/cluster.h"
#include "cli/event_log.h"
#include "cli/game_files.h"
#include "cli/loop_clock.h"
#include "cli/redis_store.h"
#include "cli/served_connection.h"
// clang-format off
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
// clang-format on
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "cli/command.h"
#include "net/net.h"
#include "positions/position_json.h"

namespace {

using namespace served;

struct ServeOptions {
  int port = 0;
  std::string bind = "0.0.0.0";
  std::string stateDir;
  std::string store;  // redis://HOST:PORT, instead of the state folder
  int idleMinutes = 60;
  std::size_t mostGames = 5000;
  int mostPerAddress = 16;
  std::string site;                   // the folder of the page served at /, or none
  std::string tlsCert, tlsKey;        // PEM files: https:// and wss:// instead of http:// and ws://
  std::string proxy;                  // a reverse proxy's address, whose X-Forwarded-For names its clients
  bool reusePort = false;             // several servers on one port, the system spreading the connections
  std::optional<std::uint64_t> seed;  // for tests: games that play alike on any set-up
};

constexpr auto kTickTime = std::chrono::milliseconds(100);
// A tick later than this is a stall of the loop, whose time no player's silence counts.
constexpr std::int64_t kStallMs = 1000;
// Connections taken from the backlog in one pass of the loop at most: the listen queue's own length.
constexpr std::size_t kMostAcceptsAPass = asio::socket_base::max_listen_connections;
// A network (a /24 or a /64) holds so many times what one address may.
constexpr int kPrefixShare = 4;
// Connections over a limit that are told why at once, at most; more are closed unanswered.
constexpr int kMostTelling = 64;
// Kept for players taking their seats back over every other limit: so many
// connections more from one address, kPrefixShare times as many from one network,
// and kRejoinShare of the connection limit (kMostRejoining at least) in all. Each
// is closed at its first message unless that takes back a seat with its secret.
constexpr int kRejoinsPerAddress = 2;
constexpr std::size_t kRejoinShare = 16;
constexpr std::size_t kMostRejoining = 64;
// After the accept runs out of descriptors: so long before the next.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

// This server's name among those sharing a store: random, a new one at each start.
std::string serverName() {
  std::random_device random;
  char name[17];
  std::snprintf(name, sizeof name, "%08x%08x", random(), random());
  return name;
}

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

net::RoomLimits limits(const ServeOptions& options) {
  net::RoomLimits limits;
  limits.mostGames = options.mostGames;
  // An address may create games for four times the connections it may hold.
  limits.mostGamesPerAddress = 4 * options.mostPerAddress;
  limits.mostGamesPerPrefix = kPrefixShare * limits.mostGamesPerAddress;
  limits.idleMs = std::int64_t{options.idleMinutes} * 60 * 1000;
  return limits;
}

// A place kept for rejoins, given back when the last holder lets it go.
struct RejoinPlace {
  explicit RejoinPlace(std::function<void()> giveBack) : giveBack_(std::move(giveBack)) {}
  ~RejoinPlace() { giveBack_(); }
  RejoinPlace(const RejoinPlace&) = delete;
  RejoinPlace& operator=(const RejoinPlace&) = delete;

 private:
  std::function<void()> giveBack_;
};

class Server final : public net::RoomEvents {
 public:
  explicit Server(const ServeOptions& options)
      : options_(options),
        log_(STDOUT_FILENO, std::cerr),
        rooms_(limits(options), *this),
        acceptor_(io_),
        timer_(io_),
        signals_(io_, SIGINT, SIGTERM) {
    rooms_.timePassed(gamesNow());
    if (!options.site.empty()) openSite();
    rooms_.servesPage = site_.has_value();
    if (options.seed) {
      rooms_.seed = options.seed;
      rooms_.dateAndTime = [] { return std::array<std::string, 2>{"01/01/70", "00:00:00"}; };
    }
    if (!options.tlsCert.empty() || !options.tlsKey.empty()) openTls();
    if (!options.stateDir.empty() || !options.store.empty()) restore();
    // A write beyond the file size limit fails with an error the store reports, rather than killing the server.
    std::signal(SIGXFSZ, SIG_IGN);
    // Standard output closed by its reader: the event lines are dropped and counted, the games go on.
    std::signal(SIGPIPE, SIG_IGN);
    beast::error_code ec;
    const auto address = asio::ip::make_address(options.bind, ec);
    if (ec) throw InputError("--bind " + options.bind + ": not an address");
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec && options.reusePort)
      acceptor_.set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      throw InputError("cannot listen on " + options.bind + " port " + std::to_string(options.port) + ": " +
                       ec.message());
    }
    // Where to come, on standard error: the port the system chose for port 0 among it.
    const char* scheme = tls_ ? "s" : "";
    const std::string where = options.bind + ":" + std::to_string(acceptor_.local_endpoint().port());
    std::cerr << "serve: games at ws" << scheme << "://" << where << "/ws";
    if (site_) std::cerr << ", the page at http" << scheme << "://" << where << "/";
    std::cerr << std::endl;
    signals_.async_wait([this](beast::error_code ec, int) {
      if (!ec) stop();
    });
    // Reading the games back is the start's own time, no stall of the loop.
    clock_.read(nowMs());
    accept();
    tick();
  }

  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  // The connections still open go with io_context, which outlives the counts they would release.
  ~Server() { *alive_ = false; }

  void run() { io_.run(); }

  void send(net::ConnectionId id, const std::string& frame) override {
    if (const auto it = links_.find(id); it != links_.end()) {
      it->second->send(frame);
    } else if (cluster_) {
      cluster_->send(id, frame);
    }
  }
  void close(net::ConnectionId id, const std::string& reason) override {
    if (const auto it = links_.find(id); it != links_.end()) {
      it->second->close(reason);
    } else if (cluster_) {
      cluster_->close(id, reason);
    }
  }
  void gameEvent(const std::string& line) override { log_.add(line); }
  void seatTakenBack(net::ConnectionId id) override { rejoinPlaces_.erase(id); }
  void storeFailed(const std::string& fault) override {
    ++storeFailures_;
    // Said at once, and again only when the fault changes: the same one comes at every change of a game.
    if (fault != lastStoreFault_) std::cerr << "serve: " << fault << std::endl;
    lastStoreFault_ = fault;
  }
  // Changes of games that the store could not keep: the exit status says so.
  void checkStore() const {
    if (storeFailures_ > 0) {
      throw InputError(std::to_string(storeFailures_) + " changes of games could not be kept in " + storeName() +
                       "; the last: " + lastStoreFault_);
    }
  }

 private:
  // Connections at most: two a game, its watchers, and room for those still in the lobby.
  std::size_t mostConnections() const { return 2 * options_.mostGames + net::RoomLimits{}.mostWatchers + 256; }
  // A browser loads the page over up to six connections of its own.
  static constexpr int kPagesPerGameConnection = 4;
  std::size_t mostPageConnections() const { return 4096; }
  std::size_t mostRejoining() const { return std::max(kMostRejoining, mostConnections() / kRejoinShare); }

  // A place kept for rejoins, given back once its connection has taken its seat or is gone; none when the
  // address, its network or the server has no more. The proxy's connections count only in the total.
  std::shared_ptr<RejoinPlace> rejoinPlace(const std::string& address, const std::string& prefix) {
    const bool proxy = address == options_.proxy;
    if (rejoining_ >= mostRejoining() ||
        (!proxy && (count(rejoinsPerAddress_, address) >= kRejoinsPerAddress ||
                    count(rejoinsPerPrefix_, prefix) >= kPrefixShare * kRejoinsPerAddress))) {
      return nullptr;
    }
    ++rejoining_;
    ++rejoinsPerAddress_[address];
    ++rejoinsPerPrefix_[prefix];
    return std::make_shared<RejoinPlace>([this, alive = alive_, address, prefix] {
      if (!*alive) return;
      --rejoining_;
      drop(rejoinsPerAddress_, address);
      drop(rejoinsPerPrefix_, prefix);
    });
  }

  void accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (stopping_ || ec == asio::error::operation_aborted) return;
      if (ec == asio::error::no_descriptors || ec.value() == ENFILE || ec == asio::error::no_buffer_space ||
          ec == asio::error::no_memory) {
        // Out of descriptors: the games go on, and new connections wait a moment
        // in the listen queue instead of an accept that fails at once again.
        if (!outOfDescriptors_) {
          std::cerr << "serve: " << ec.message() << "; taking no connection for a moment" << std::endl;
        }
        outOfDescriptors_ = true;
        acceptPause_.expires_after(kAcceptPause);
        acceptPause_.async_wait([this](beast::error_code waited) {
          if (!waited && !stopping_) accept();
        });
        return;
      }
      if (!ec) {
        outOfDescriptors_ = false;
        admit(std::move(socket));
        // And every other one waiting, in this same pass.
        acceptWaiting(acceptor_, kMostAcceptsAPass, [this](tcp::socket waiting) { admit(std::move(waiting)); });
      }
      accept();
    });
  }

  static int count(const std::map<std::string, int>& counts, const std::string& key) {
    const auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
  }
  static void drop(std::map<std::string, int>& counts, const std::string& key) {
    if (--counts[key] <= 0) counts.erase(key);
  }

  // A connection is a page's until it asks for the game's WebSocket: a browser
  // holds several for the page's files, so an address may hold more of them
  // than of games. One over a limit is told why and closed, never counted.
  void admit(tcp::socket socket) {
    beast::error_code ec;
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec) return;
    const std::string address = remote.address().to_string();
    const std::string prefix = net::networkPrefix(address);
    PageHandlers handlers;
    handlers.site = site_ ? &*site_ : nullptr;
    handlers.health = [this, alive = alive_] { return *alive ? health() : std::string(); };
    // Counted from the first byte, per address and per network, before any handshake; the
    // proxy's own connections carry every client's page: only the total bounds them.
    const int mostPages = kPagesPerGameConnection * options_.mostPerAddress;
    const bool proxy = address == options_.proxy;
    if (!proxy && count(pagesPerAddress_, address) >= mostPages) {
      handlers.over = "too many connections from your address";
    } else if (!proxy && count(pagesPerPrefix_, prefix) >= kPrefixShare * mostPages) {
      handlers.over = "too many connections from your network";
    } else if (pageConnections_ >= mostPageConnections()) {
      handlers.over = "the server holds too many connections";
    }
    const bool counted = handlers.over.empty();
    // One over a limit may still be a player coming back to its seat: it takes a place kept for rejoins.
    std::shared_ptr<RejoinPlace> place = counted ? nullptr : rejoinPlace(address, prefix);
    // One over a limit is told why after its handshake, a few at a time;
    // beyond those it is closed at once and holds no descriptor.
    if (!counted && !place && telling_ >= kMostTelling) {
      socket.close(ec);
      return;
    }
    if (counted) {
      ++pagesPerAddress_[address];
      ++pagesPerPrefix_[prefix];
      ++pageConnections_;
    } else if (!place) {
      ++telling_;
    }
    const auto release = [this, alive = alive_, address, prefix, counted, told = !place,
                          done = std::make_shared<bool>(false)] {
      // A page's connection still open when the server ends goes with its io_context, after the counts.
      if (*done || !*alive) return;
      *done = true;
      if (!counted) {
        if (told) --telling_;
        return;
      }
      --pageConnections_;
      drop(pagesPerAddress_, address);
      drop(pagesPerPrefix_, prefix);
    };
    handlers.upgraded = [this, over = handlers.over, release, place](std::shared_ptr<GameLink> link,
                                                                     const Request& upgrade) {
      release();
      play(std::move(link), upgrade, over, place);
    };
    handlers.ended = release;
    PlainStream plain(std::move(socket));
    if (tls_) {
      std::make_shared<PageConnection<TlsStream>>(TlsStream(std::move(plain), *tls_), address, std::move(handlers))
          ->start();
    } else {
      std::make_shared<PageConnection<PlainStream>>(std::move(plain), address, std::move(handlers))->start();
    }
  }

  // A connection that asked for the game's WebSocket: a player of the rooms from now on.
  void play(std::shared_ptr<GameLink> link, const Request& upgrade, std::string over,
            std::shared_ptr<RejoinPlace> place) {
    if (stopping_) return;
    const std::string address = clientOf(link->address(), upgrade);
    const std::string prefix = net::networkPrefix(address);
    if (over.empty() && count(perAddress_, address) >= options_.mostPerAddress) {
      over = "too many connections from your address";
    } else if (over.empty() && count(perPrefix_, prefix) >= kPrefixShare * options_.mostPerAddress) {
      over = "too many connections from your network";
    } else if (over.empty() && links_.size() >= mostConnections()) {
      over = "the server holds too many connections";
    }
    if (!over.empty() && !place) place = rejoinPlace(address, prefix);
    if (!over.empty() && !place) {
      // Told why once the handshake is done, then closed.
      std::weak_ptr<GameLink> weak = link;
      link->accept(
          upgrade,
          [weak, over] {
            if (const auto l = weak.lock()) {
              l->send(R"({"t":"error","reason":")" + over + R"("})");
              l->close(over);
            }
          },
          [](const std::string&) {}, [] {});
      return;
    }
    const net::ConnectionId id = nextId_++;
    ++perAddress_[address];
    ++perPrefix_[prefix];
    links_[id] = link;
    addressOf_[id] = address;
    if (!over.empty()) rejoinPlaces_[id] = std::move(place);
    link->accept(
        upgrade,
        [this, id, address, over] {
          rooms_.connected(id, address);
          if (!over.empty()) rooms_.onlyRejoins(id, over);
        },
        [this, id](const std::string& frame) {
          if (!cluster_ || !cluster_->fromClient(id, frame)) rooms_.received(id, frame);
        },
        [this, id] { lost(id); });
  }

  void lost(net::ConnectionId id) {
    const auto it = links_.find(id);
    if (it == links_.end()) return;
    const std::string address = addressOf_[id];
    links_.erase(it);
    addressOf_.erase(id);
    rejoinPlaces_.erase(id);
    drop(perAddress_, address);
    drop(perPrefix_, net::networkPrefix(address));
    if (!stopping_ && !(cluster_ && cluster_->clientGone(id))) rooms_.disconnected(id);
  }

  // What a load balancer's check and a host read: the games, the connections, the shots a second.
  std::string health() const {
    std::ostringstream out;
    out << R"({"games":)" << rooms_.games() << R"(,"connections":)" << links_.size() << R"(,"shots_a_second":)"
        << shotsASecond_;
    if (cluster_) {
      out << R"(,"server":")" << redis_->server() << R"(","carried":)" << cluster_->carried() << R"(,"served":)"
          << cluster_->served();
    }
    out << "}\n";
    return out.str();
  }

  // The address a connection counts against: behind the reverse proxy, the
  // client the proxy last added to X-Forwarded-For (earlier entries are the client's own word).
  std::string clientOf(const std::string& address, const Request& request) const {
    if (options_.proxy.empty() || address != options_.proxy) return address;
    const std::string_view forwarded = view(request["X-Forwarded-For"]);
    std::string_view last = forwarded.substr(forwarded.rfind(',') + 1);
    while (!last.empty() && last.front() == ' ') last.remove_prefix(1);
    while (!last.empty() && last.back() == ' ') last.remove_suffix(1);
    beast::error_code ec;
    const auto client = asio::ip::make_address(std::string(last), ec);
    return ec ? address : client.to_string();
  }

  // The time the games go by: a stall of the loop does not count, so that the
  // frames that waited meanwhile are read before anyone's silence is judged.
  std::int64_t gamesNow() {
    const std::int64_t stoodBefore = clock_.stood();
    const std::int64_t now = clock_.read(nowMs());
    if (clock_.stood() > stoodBefore) {
      std::cerr << "serve: the loop stood still for " << (clock_.stood() - stoodBefore + kTickTime.count()) / 1000.0
                << " s; nobody's silence counts it" << std::endl;
    }
    return now;
  }

  void tick() {
    timer_.expires_after(kTickTime);
    timer_.async_wait([this](beast::error_code ec) {
      if (ec || stopping_) return;
      rooms_.timePassed(gamesNow());
      log_.flush();
      countShots();
      tick();
    });
  }

  void countShots() {
    const std::int64_t now = nowMs();
    if (now - shotsCountedAt_ < 1000) return;
    const std::uint64_t shots = rooms_.shots();
    shotsASecond_ = static_cast<double>(shots - shotsCounted_) * 1000.0 / static_cast<double>(now - shotsCountedAt_);
    shotsCounted_ = shots;
    shotsCountedAt_ = now;
  }

  void openSite() {
    try {
      site_.emplace(options_.site);
    } catch (const std::filesystem::filesystem_error& e) {
      throw InputError("--site " + options_.site + ": not a folder to serve");
    }
  }

  void openTls() {
    if (options_.tlsCert.empty() || options_.tlsKey.empty()) throw InputError("--tls-cert and --tls-key go together");
    tls_.emplace(asio::ssl::context::tls_server);
    tls_->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                      asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    beast::error_code ec;
    tls_->use_certificate_chain_file(options_.tlsCert, ec);
    if (ec) throw InputError("--tls-cert " + options_.tlsCert + ": " + ec.message());
    tls_->use_private_key_file(options_.tlsKey, asio::ssl::context::pem, ec);
    if (ec) throw InputError("--tls-key " + options_.tlsKey + ": " + ec.message());
  }

  const std::string& storeName() const { return options_.store.empty() ? options_.stateDir : options_.store; }

  void restore() {
    net::GameStore* store = nullptr;
    if (options_.store.empty()) {
      store = &files_.emplace(options_.stateDir);
    } else {
      store = &redis_.emplace(options_.store, serverName());
      Cluster::Clients clients;
      clients.send = [this](net::ConnectionId id, const std::string& frame) {
        if (const auto it = links_.find(id); it != links_.end()) it->second->send(frame);
      };
      clients.close = [this](net::ConnectionId id, const std::string& reason) {
        if (const auto it = links_.find(id); it != links_.end()) it->second->close(reason);
      };
      clients.address = [this](net::ConnectionId id) {
        const auto it = addressOf_.find(id);
        return it == addressOf_.end() ? std::string() : it->second;
      };
      clients.newId = [this] { return nextId_++; };
      cluster_.emplace(*redis_, io_, rooms_, std::move(clients));
    }
    std::vector<std::string> faults;
    rooms_.keepIn(*store, faults);
    if (cluster_) rooms_.shareWith(*cluster_);
    for (const std::string& fault : faults)
      std::cerr << "serve: " << storeName() << ": set aside " << fault << std::endl;
    if (files_ && storeFailures_ == 0) files_->retireSharedFile();
  }

  // Every game is kept already; every connection is closed without a word of
  // leaving: the players try again and rejoin the next server with their codes.
  void stop() {
    stopping_ = true;
    beast::error_code ignored;
    acceptor_.close(ignored);
    timer_.cancel();
    for (auto& [id, link] : links_) link->close("the server restarts; rejoin with your code");
    if (cluster_) cluster_->stop();
    // Closes that are not answered soon are cut.
    timer_.expires_after(std::chrono::seconds(1));
    timer_.async_wait([this](beast::error_code) { io_.stop(); });
  }

  ServeOptions options_;
  EventLog log_;  // before the rooms, which write to it until they are gone
  LoopClock clock_{kTickTime.count(), kStallMs};
  asio::io_context io_;
  net::Rooms rooms_;
  tcp::acceptor acceptor_;
  asio::steady_timer timer_;
  asio::signal_set signals_;
  std::optional<GameFiles> files_;
  std::optional<RedisStore> redis_;
  std::optional<Cluster> cluster_;  // with Redis: the games other servers own are reached through it
  double shotsASecond_ = 0;
  std::uint64_t shotsCounted_ = 0;
  std::int64_t shotsCountedAt_ = nowMs();
  std::size_t storeFailures_ = 0;
  std::string lastStoreFault_;
  std::optional<SiteFiles> site_;
  std::optional<asio::ssl::context> tls_;
  std::map<net::ConnectionId, std::shared_ptr<GameLink>> links_;
  std::map<net::ConnectionId, std::string> addressOf_;  // the address each counts against
  std::map<std::string, int> perAddress_;               // games' connections open
  std::map<std::string, int> perPrefix_;                // and by network (net::networkPrefix)
  std::map<std::string, int> pagesPerAddress_;          // and those not (yet) a game's
  std::map<std::string, int> pagesPerPrefix_;
  int telling_ = 0;  // connections over a limit, being told why
  // The places kept for rejoins, by connection until it has taken its seat, and how many are taken.
  std::map<net::ConnectionId, std::shared_ptr<RejoinPlace>> rejoinPlaces_;
  std::size_t rejoining_ = 0;
  std::map<std::string, int> rejoinsPerAddress_, rejoinsPerPrefix_;
  bool outOfDescriptors_ = false;
  asio::steady_timer acceptPause_{io_};
  std::size_t pageConnections_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // false once the server is being destroyed
  net::ConnectionId nextId_ = 1;
  bool stopping_ = false;
};

}  // namespace

Command addServeCommand(CLI::App& app) {
  const auto options = std::make_shared<ServeOptions>();
  auto* command = app.add_subcommand(
      "serve",
      "Serves networked games between remote players: a player creates a game and gets its code, the other joins "
      "with it; with --site also the page, from the same address. Prints one line a game event (created, joined, left, "
      "ended); while nobody reads them they are dropped and counted, and the games go on. With --state-dir it keeps "
      "every game there, a file each, at every change and before any player hears "
      "of it: the next start, after a stop or a crash, takes every game back.");
  command->add_option("--port", options->port, "port to listen on")->required()->check(CLI::Range(0, 65535));
  command->add_option("--bind", options->bind, "address to listen on (all by default)");
  command->add_option("--state-dir", options->stateDir,
                      "folder of the games, kept across a restart or a crash (none by default)");
  command
      ->add_option("--store", options->store,
                   "keep every game in Redis at redis://HOST:PORT instead of a folder, as --state-dir does, shared "
                   "with every server on that Redis: each game has one owner at a time, reached from any server")
      ->excludes("--state-dir");
  command->add_option("--idle-minutes", options->idleMinutes, "a game untouched so long is removed")
      ->check(CLI::Range(1, 60 * 24 * 365));
  command->add_option("--max-games", options->mostGames, "games held at once")->check(CLI::Range(1, 10000000));
  command->add_option("--max-per-address", options->mostPerAddress, "connections from one address at once")
      ->check(CLI::Range(1, 1000000));
  command->add_option("--site", options->site,
                      "folder of the page to serve at / beside the games' WebSocket at /ws (the built site)");
  auto* cert = command->add_option("--tls-cert", options->tlsCert,
                                   "certificate chain (PEM): serves https:// and wss:// with --tls-key");
  auto* key = command->add_option("--tls-key", options->tlsKey, "the certificate's private key (PEM)");
  command
      ->add_option("--proxy", options->proxy,
                   "the address of a reverse proxy in front (e.g. 127.0.0.1): its connections count against "
                   "the client its X-Forwarded-For names last")
      ->check(CLI::Validator(
          [](std::string& text) {
            beast::error_code ec;
            asio::ip::make_address(text, ec);
            return ec ? std::string("not an address") : std::string();
          },
          "ADDRESS"));
  command
      ->add_flag("--reuse-port", options->reusePort,
                 "share the port with other servers on this machine (one a core), each connection to one of them; "
                 "with --store, so that every game is reachable from each")
      ->needs("--store");
  // For tests, and not shown: seeded games whose records are dated alike.
  command->add_option("--seed", options->seed, "")->group("");
  cert->needs(key);
  key->needs(cert);
  return {command,
          // The event lines go to standard output itself, never waiting for it (EventLog).
          [options](std::ostream& out, std::ostream&) {
            out.flush();
            Server server(*options);
            server.run();
            server.checkStore();
          },
          true};
}
