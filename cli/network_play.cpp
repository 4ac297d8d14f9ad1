#include "cli/network_play.h"

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>
// clang-format off
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/asio/ssl/rfc2818_verification.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>
// clang-format on
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <type_traits>

#include "cli/arena.h"
#include "cli/websocket_connection.h"
#include "match/texts.h"
#include "net/link_texts.h"
#include "net/links.h"
#include "net/net.h"
#include "play/play.h"
#include "positions/position_json.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr int kIdleMs = 50;                 // how often time reaches the session when nothing else happens
constexpr std::int64_t kFarewellMs = 2000;  // to say goodbye before leaving
// After an accept fails (out of descriptors): so long before the next, so the host does not spin.
constexpr auto kAcceptPause = std::chrono::milliseconds(200);

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

using Peer = wire::PlainConnection;
using TlsPeer = wire::TlsConnection;

void printRecord(std::ostream& out, const std::string& record, std::uint64_t hash) {
  for (const char c : record) {
    if (c != '\r') out << c;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  out << "state hash " << text << "\n";
  out.flush();
}

SearchOptions searchOptions() {
  SearchOptions options;
  options.allCores = false;  // the other player may well run on the same machine
  return options;
}

// One end of a networked match, played by the computer: the host's, listening
// for its guest, or a guest's, connecting to a game. Every event and a timer
// run play(); a leaving end stops once its connections are closed or its
// farewell time is up. The game itself (play::NetworkPlayer) says what is
// told, and when a guest whose connection dropped connects again.
class End final : private play::PlayerEvents {
 public:
  End(const NetworkPlay& play, std::ostream& out, std::ostream& progress)
      : play_(play), out_(out), progress_(progress), timer_(io_), acceptor_(io_) {
    Generator& own = play.url.empty() ? match_.generator() : random_;
    if (play.seed) {
      own.seed(*play.seed);
    } else {
      own.randomize();
    }
    if (play.url.empty()) {
      listen();
    } else {
      startGuest();
    }
  }
  ~End() {
    if (const net::GuestSession* guest = player_->guest()) {
      progress_ << "rests compared " << guest->restsCompared() << ", corrected " << guest->corrections()
                << ", records refused " << guest->recordsRefused() << "\n";
    }
  }
  End(const End&) = delete;
  End& operator=(const End&) = delete;

  void run() {
    wake();
    io_.run();
  }
  const std::string& failure() const { return failure_; }

 private:
  // ---- the pace ----
  void play(bool tickDue) {
    timePassed();
    if (finishing()) return;
    if (leaveAt_ != 0) {
      if (player_->holding() || nowMs() >= leaveAt_) {
        player_->leave(played());
        finish();
      }
      return;
    }
    if (player_->rejoining()) return;
    if (play_.tickMs > 0) {
      if (!tickDue) return;
      if (animating()) {
        tick();
      } else {
        settle();
        if (canShoot()) shoot();
      }
      return;
    }
    // One shot, or one shot's ticks, at a time: the frames they sent leave
    // before the computer thinks again.
    if (animating()) {
      while (animating() && !finishing()) tick();
      again();
      return;
    }
    settle();
    if (canShoot()) {
      shoot();
      again();
    } else if (animating()) {
      again();
    }
  }
  // Plays on once the frames sent so far are on their way.
  void again() {
    asio::post(io_, [this] { play(false); });
  }
  void wake() {
    timer_.expires_after(std::chrono::milliseconds(play_.tickMs > 0 ? play_.tickMs : kIdleMs));
    timer_.async_wait([this](beast::error_code ec) {
      if (ec) return;
      if (finishing() && (!connectionsOpen() || nowMs() > finishAt_)) {
        io_.stop();
        return;
      }
      play(true);
      wake();
    });
  }
  void finish() {
    if (finishAt_ == 0) finishAt_ = nowMs() + kFarewellMs;
  }
  bool finishing() const { return finishAt_ != 0; }
  bool connectionsOpen() const { return player_->hosting() ? !peers_.empty() : peer_ != nullptr; }
  void fail(const std::string& reason) {
    if (finishing()) return;
    failure_ = reason;
    player_->leave(reason);
    finish();
  }

  // ---- the session, either end's ----
  void timePassed() { player_->timePassed(nowMs()); }
  bool canShoot() const { return player_->mayShoot(); }
  // Whether the match here moves on its own ticks.
  bool animating() const {
    return player_->hosting() ? match_.state().moving && !player_->holding() : player_->guest()->animating();
  }
  // Takes what waited for the disks to rest.
  void settle() {
    if (!player_->hosting()) player_->tick();
  }
  void tick() {
    player_->tick();
    if (!rulesHold()) return;
    if (firstTickOf_ >= 0) {
      if (play_.latency) progress_ << "latency moved " << firstTickOf_ << " " << nowNs() << "\n";
      firstTickOf_ = -1;
    }
  }
  std::int64_t move() const { return player_->hosting() ? player_->host()->move() : player_->guest()->move(); }
  // A match whose rules have gone astray would be played for ever: checked at
  // each rest and each battle's set-up, as the arena checks its matches.
  bool rulesHold() {
    const MatchState& s = match_.state();
    const bool setUp = s.outcome.kind == MatchOutcome::kBattleWon || s.outcome.kind == MatchOutcome::kDrawnBattle;
    if (s.moving && !setUp) return true;
    try {
      checkRest(s);
      return true;
    } catch (const BrokenMatch& broken) {
      // The guest hears why, and does not wait to rejoin.
      fail(broken.what());
      return false;
    }
  }
  void shoot() {
    if (!rulesHold()) return;
    // A guest's computer chooses with its own generator: the mirror's numbers are the host's.
    ShotChoice c;
    if (player_->hosting()) {
      c = match_.computerChoice(play_.level, searchOptions());
    } else {
      SearchOptions options = searchOptions();
      options.rules = match_.rules();
      c = chooseShot(match_.position(), play_.level, random_, options);
    }
    if (play_.latency) progress_ << "latency release " << move() << " " << nowNs() << "\n";
    if (!player_->shoot(c.disk, c.x, c.y)) fail("the computer's shot was refused");
  }

  // ---- what the game reports ----
  void send(net::ConnectionId id, const std::string& frame) override {
    if (!player_->hosting()) {
      if (peer_) peer_->send(frame);
    } else if (const auto it = peers_.find(id); it != peers_.end()) {
      it->second->send(frame);
    }
  }
  void close(net::ConnectionId id, const std::string& reason) override {
    if (!player_->hosting()) {
      if (peer_) peer_->close(reason);
    } else if (const auto it = peers_.find(id); it != peers_.end()) {
      it->second->close(reason);
    }
  }
  // What is left of the connection goes, and a new one is made.
  void reconnect() override {
    if (peer_) peer_->cut();
    connect();
  }
  void told(const std::string& news) override {
    progress_ << news << "\n";
    progress_.flush();
  }
  void created(const std::string& code) override {
    const net::GuestSession& guest = *player_->guest();
    if (guest.servesPage()) {
      out_ << net::joinLink(page_, code) << "\n";
      out_ << net::watchLink(page_, guest.watchCode()) << "\n";
    }
    out_ << net::shownJoinCode(code) << "\n";
    out_.flush();
  }
  void ended(const std::string& message) override { fail(message); }
  // The shot first moves here on the next tick, unless this end fired it itself.
  void fired(int disk) override {
    if (!player_->hosting() || sideOfDisk(disk) != player_->side()) firstTickOf_ = move();
  }
  void matchEnded(int /*number*/, const std::string& record, std::uint64_t hash) override {
    printRecord(out_, record, hash);
    if (++matchesSeen_ < play_.matches) return;
    if (!player_->hosting()) {
      player_->leave(played());
      finish();
    } else {
      // A guest may still be moving the last shot on its board, its record
      // waiting for the rest: the host leaves once the guest has gone, or after a while.
      leaveAt_ = nowMs() + net::kDropAfterMs;
    }
  }
  std::string played() const {
    return "played " + std::to_string(matchesSeen_) + (matchesSeen_ == 1 ? " match" : " matches");
  }

  // The tool's options as a panel holds them: its random factor and switch, a random side begins.
  Settings toolOptions() const {
    Settings options;
    options.rndfactor = play_.rndfactor;
    options.rndcomponly = play_.rndcomponly;
    return options;
  }

  // ---- the host's connections ----
  void listen() {
    net::HostOptions options;
    std::random_device device;
    options.code = net::newJoinCode(device);
    options.name = play_.name;
    options.match = play::networkMatch(toolOptions(), true, play_.level);
    player_ = std::make_unique<play::NetworkPlayer>(match_, options, static_cast<play::PlayerEvents&>(*this));

    beast::error_code ec;
    const auto address = asio::ip::make_address(play_.bind, ec);
    if (ec) throw InputError("--bind " + play_.bind + ": not an address");
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(play_.port));
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
      throw InputError("cannot listen on " + play_.bind + " port " + std::to_string(play_.port) + ": " + ec.message());
    out_ << net::shownJoinCode(options.code) << "\n";
    out_.flush();
    accept();
  }
  void accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
      if (ec) {
        // Out of descriptors, or a connection reset before it was taken: the
        // game goes on and the next guest is taken once a moment has passed.
        acceptPause_.expires_after(kAcceptPause);
        acceptPause_.async_wait([this](beast::error_code waited) {
          if (!waited) accept();
        });
        return;
      }
      if (!finishing()) {
        const auto peer = std::make_shared<Peer>(std::move(socket));
        const net::ConnectionId id = nextId_++;
        peer->ws().set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        peer->ws().async_accept([this, peer, id](beast::error_code handshake) {
          if (handshake || finishing()) return;
          peers_[id] = peer;
          timePassed();
          player_->connected(id);
          peer->start(
              [this, id](const std::string& frame) {
                timePassed();
                player_->received(id, frame);
                play(false);
              },
              [this, id] {
                peers_.erase(id);
                player_->disconnected(id);
              });
        });
      }
      accept();
    });
  }

  // ---- the guest's connection ----
  void startGuest() {
    net::GuestOptions options{"", play_.name, true, play_.level};
    const std::string flag = play_.watch ? "--watch " : "--join ";
    const std::optional<net::GameAddress> address = net::readGameAddress(play_.url);
    if (!address) {
      throw InputError(flag + play_.url +
                       ": not an address to join (HOST:PORT, ws://HOST:PORT, the page's "
                       "http://HOST:PORT/ or a game's link)");
    }
    page_ = address->page.empty() ? net::pageOfServer(address->server) : address->page;
    if (play_.watch) {
      if (address->watch.empty()) throw InputError("--watch " + play_.url + ": not a watch link (...#watch=CODE)");
      options.code = address->watch;
      options.watch = true;
      options.comp = false;
    } else if (play_.create) {
      // A game of its own on a server: the computer on side 0, with the host's options.
      options.create = play::networkMatch(toolOptions(), true, play_.level);
    } else if (!play_.code.empty()) {
      const std::optional<std::string> code = net::normalJoinCode(play_.code);
      if (!code) throw InputError("--code " + play_.code + ": not a join code (ten letters)");
      options.code = *code;
    } else if (!address->join.empty()) {
      options.code = address->join;
    } else {
      throw InputError("--join " + play_.url + " names no game: give --code, a link with #join=CODE, or --new");
    }
    player_ = std::make_unique<play::NetworkPlayer>(match_, options, static_cast<play::PlayerEvents&>(*this), nowMs(),
                                                    play::systemRandom());
    // ws://HOST[:PORT][/PATH], or wss:// whose certificate the system's authorities vouch for
    // (SSL_CERT_FILE names others, as for every OpenSSL program).
    const bool secure = address->server.compare(0, 6, "wss://") == 0;
    if (secure) {
      tls_.emplace(asio::ssl::context::tls_client);
      tls_->set_default_verify_paths();
      tls_->set_verify_mode(asio::ssl::verify_peer);
    }
    const std::string rest = address->server.substr(secure ? 6 : 5);
    const std::size_t slash = rest.find('/');
    hostPort_ = rest.substr(0, slash);
    path_ = slash == std::string::npos ? "/" : rest.substr(slash);
    const std::size_t colon = hostPort_.rfind(':');
    const bool port = colon != std::string::npos && hostPort_.find(']', colon) == std::string::npos;
    std::string host = port ? hostPort_.substr(0, colon) : hostPort_;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    beast::error_code ec;
    tcp::resolver resolver(io_);
    serverName_ = host;
    endpoints_ = resolver.resolve(host, port ? hostPort_.substr(colon + 1) : secure ? "443" : "80", ec);
    if (ec) throw InputError("cannot connect to " + play_.url + ": " + ec.message());
    connect();
  }
  // Connects, and joins the game once the connection is open.
  void connect() {
    if (tls_) {
      connectWith(std::make_shared<TlsPeer>(beast::tcp_stream(tcp::socket(io_)), *tls_));
    } else {
      connectWith(std::make_shared<Peer>(tcp::socket(io_)));
    }
  }
  template <class P>
  void connectWith(std::shared_ptr<P> peer) {
    peer_ = peer;
    auto& stream = beast::get_lowest_layer(peer->ws());
    stream.expires_after(std::chrono::milliseconds(play::kFirstRejoinWaitMs));
    stream.async_connect(endpoints_, [this, peer](beast::error_code ec, const tcp::endpoint&) {
      if (peer != peer_) return;
      if (ec) {
        failed("cannot connect to " + play_.url + ": " + ec.message());
        return;
      }
      if constexpr (std::is_same_v<P, TlsPeer>) {
        // The server's name for its certificate, checked against the system's authorities.
        SSL_set_tlsext_host_name(peer->ws().next_layer().native_handle(), serverName_.c_str());
        peer->ws().next_layer().set_verify_callback(asio::ssl::rfc2818_verification(serverName_));
        peer->ws().next_layer().async_handshake(asio::ssl::stream_base::client, [this, peer](beast::error_code tls) {
          if (peer != peer_) return;
          if (tls) {
            failed("no TLS at " + play_.url + ": " + tls.message());
            return;
          }
          handshake(peer);
        });
      } else {
        handshake(peer);
      }
    });
  }
  template <class P>
  void handshake(std::shared_ptr<P> peer) {
    beast::get_lowest_layer(peer->ws()).expires_never();
    peer->ws().set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    peer->ws().async_handshake(hostPort_, path_, [this, peer](beast::error_code handshake) {
      if (peer != peer_) return;
      if (handshake) {
        failed("no WebSocket at " + play_.url + ": " + handshake.message());
        return;
      }
      peer->start(
          [this](const std::string& frame) {
            timePassed();
            player_->received(0, frame);
            play(false);
          },
          // Weakly: the connection keeps this call, which must not keep the connection.
          [this, weak = std::weak_ptr<P>(peer)] {
            const std::shared_ptr<P> lost = weak.lock();
            if (!lost || lost != peer_) return;
            peer_.reset();
            player_->disconnected(0);
          });
      timePassed();
      player_->connected(0);
    });
  }
  // The connection could not be made: the game hears why.
  void failed(const std::string& reason) {
    if (peer_) {
      peer_->cut();
      peer_.reset();
    }
    player_->failed(reason);
  }
  const NetworkPlay& play_;
  std::ostream& out_;
  std::ostream& progress_;
  asio::io_context io_;
  asio::steady_timer timer_;
  std::int64_t finishAt_ = 0;
  std::string failure_;
  Match match_;       // the host's authority, or the guest's mirror of it
  Generator random_;  // the guest computer's own numbers
  int matchesSeen_ = 0;
  std::int64_t leaveAt_ = 0;       // after the last match, when the host leaves at the latest
  std::int64_t firstTickOf_ = -1;  // the rest an other side's shot was fired at, until its first tick here
  std::unique_ptr<play::NetworkPlayer> player_;
  // The host's end.
  tcp::acceptor acceptor_;
  asio::steady_timer acceptPause_{io_};
  std::map<net::ConnectionId, std::shared_ptr<Peer>> peers_;
  net::ConnectionId nextId_ = 1;
  // The guest's end.
  tcp::resolver::results_type endpoints_;
  std::string hostPort_, path_;
  std::string page_;                        // the page of the server, for a created game's links
  std::shared_ptr<wire::Connection> peer_;  // the connection open or being made, if any
  std::optional<asio::ssl::context> tls_;   // for wss://
  std::string serverName_;                  // for the certificate's check
};

}  // namespace

void hostNetworkGame(const NetworkPlay& play, std::ostream& out, std::ostream& progress) {
  End host(play, out, progress);
  host.run();
}

void joinNetworkGame(const NetworkPlay& play, std::ostream& out, std::ostream& progress) {
  std::string failure;
  {
    End guest(play, out, progress);
    guest.run();
    failure = guest.failure();
  }
  if (!failure.empty()) throw InputError(failure);
}
