#include "cli/network_play.h"

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>
// clang-format off
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
// clang-format on
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <random>

#include "net/net.h"
#include "positions/position_json.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// A frame beyond this is cut off by the connection itself; the session refuses
// those over its own limit with a reason, so a slightly long frame is told why.
constexpr std::size_t kMostFrameBytes = 64 * 1024;
constexpr int kIdleMs = 50;                 // how often time reaches the session when nothing else happens
constexpr std::int64_t kFarewellMs = 2000;  // to say goodbye before leaving

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One WebSocket connection: frames go out one at a time in order, and a close
// goes after them.
class Peer : public std::enable_shared_from_this<Peer> {
 public:
  // Frames go out as they are written: a shot must not wait for the
  // acknowledgement of the frame before it.
  explicit Peer(tcp::socket socket) : ws_(std::move(socket)) {
    beast::error_code ignored;
    ws_.next_layer().socket().set_option(tcp::no_delay(true), ignored);
  }
  websocket::stream<beast::tcp_stream>& ws() { return ws_; }

  void start(std::function<void(const std::string&)> received, std::function<void()> lost) {
    received_ = std::move(received);
    lost_ = std::move(lost);
    ws_.text(true);
    ws_.read_message_max(kMostFrameBytes);
    read();
  }
  void send(const std::string& frame) {
    if (closing_ || gone_) return;
    queue_.push_back(frame);
    if (!writing_) writeNext();
  }
  void close(const std::string& reason) {
    if (closing_ || gone_) return;
    closing_ = true;
    // A close frame carries at most 123 bytes of reason.
    reason_ = reason.substr(0, 120);
    if (!writing_) closeNow();
  }

 private:
  void read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        self->lose();
        return;
      }
      const std::string frame = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      if (!self->closing_) self->received_(frame);
      if (!self->gone_) self->read();
    });
  }
  void writeNext() {
    if (queue_.empty()) {
      writing_ = false;
      if (closing_) closeNow();
      return;
    }
    writing_ = true;
    ws_.async_write(asio::buffer(queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        self->lose();
        return;
      }
      self->queue_.pop_front();
      self->writeNext();
    });
  }
  void closeNow() {
    ws_.async_close(websocket::close_reason(websocket::close_code::normal, reason_),
                    [self = shared_from_this()](beast::error_code) { self->lose(); });
  }
  void lose() {
    if (gone_) return;
    gone_ = true;
    beast::error_code ignored;
    ws_.next_layer().socket().close(ignored);
    if (lost_) lost_();
  }

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  std::function<void(const std::string&)> received_;
  std::function<void()> lost_;
  std::string reason_;
  bool writing_ = false, closing_ = false, gone_ = false;
};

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

// The pace of an end: every event and a timer run play(); a leaving end stops
// once its connections are closed or its farewell time is up.
class Loop {
 public:
  explicit Loop(int tickMs) : tickMs_(tickMs), timer_(io_) {}
  virtual ~Loop() = default;
  asio::io_context& io() { return io_; }

  void run() {
    wake();
    io_.run();
  }
  void finish() {
    if (finishAt_ == 0) finishAt_ = nowMs() + kFarewellMs;
  }
  // Plays on once the frames sent so far are on their way.
  void again() {
    asio::post(io_, [this] { play(false); });
  }
  bool finishing() const { return finishAt_ != 0; }

 protected:
  virtual void play(bool tickDue) = 0;
  virtual bool connectionsOpen() const = 0;

 private:
  void wake() {
    timer_.expires_after(std::chrono::milliseconds(tickMs_ > 0 ? tickMs_ : kIdleMs));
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

  asio::io_context io_;
  int tickMs_;
  asio::steady_timer timer_;
  std::int64_t finishAt_ = 0;
};

class HostEnd final : public Loop, public net::HostEvents {
 public:
  HostEnd(const NetworkPlay& play, std::ostream& out, std::ostream& progress)
      : Loop(play.tickMs), play_(play), out_(out), progress_(progress), acceptor_(io()) {
    if (play.seed) {
      match_.generator().seed(*play.seed);
    } else {
      match_.generator().randomize();
    }
    std::random_device device;
    net::HostOptions options;
    options.code = net::newJoinCode(device);
    options.name = play.name;
    options.match.comp[0] = true;
    options.match.skill[0] = static_cast<std::int8_t>(play.level);
    options.match.rndfactor = play.rndfactor;
    options.match.rndcomponly = play.rndcomponly;
    session_ = std::make_unique<net::HostSession>(match_, options, *this);

    beast::error_code ec;
    const auto address = asio::ip::make_address(play.bind, ec);
    if (ec) throw InputError("--bind " + play.bind + ": not an address");
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(play.port));
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
      throw InputError("cannot listen on " + play.bind + " port " + std::to_string(play.port) + ": " + ec.message());
    out_ << net::shownJoinCode(options.code) << "\n";
    out_.flush();
    accept();
  }

  void send(net::ConnectionId id, const std::string& frame) override {
    if (const auto it = peers_.find(id); it != peers_.end()) it->second->send(frame);
  }
  void close(net::ConnectionId id, const std::string& reason) override {
    if (const auto it = peers_.find(id); it != peers_.end()) it->second->close(reason);
  }
  void joined(const std::string& name, bool again) override {
    progress_ << name << (again ? " joined again" : " joined") << "\n";
  }
  void left(const std::string& reason) override { progress_ << reason << "\n"; }
  void fired(int disk) override {
    if (sideOfDisk(disk) == 1) firstTickOf_ = session_->move();
  }
  void matchEnded(int number, const std::string& record, std::uint64_t hash) override {
    printRecord(out_, record, hash);
    if (number >= play_.matches) {
      session_->leave("played " + std::to_string(number) + (number == 1 ? " match" : " matches"));
      finish();
    }
  }

 protected:
  void play(bool tickDue) override {
    session_->timePassed(nowMs());
    if (finishing()) return;
    if (play_.tickMs > 0) {
      if (!tickDue) return;
      if (session_->canShoot()) {
        shoot();
      } else {
        tick();
      }
      return;
    }
    // One shot, or one shot's ticks, at a time: the frames they sent leave
    // before the computer thinks again.
    if (session_->canShoot()) {
      shoot();
      again();
    } else if (match_.state().moving && !session_->holding()) {
      while (match_.state().moving && !session_->holding() && !finishing()) tick();
      again();
    }
  }
  bool connectionsOpen() const override { return !peers_.empty(); }

 private:
  void shoot() {
    const ShotChoice c = match_.computerChoice(play_.level, searchOptions());
    if (play_.latency) progress_ << "latency release " << session_->move() << " " << nowNs() << "\n";
    if (!session_->shoot(c.disk, c.x, c.y)) throw InputError("the computer's shot was refused");
  }
  void tick() {
    session_->tick();
    if (firstTickOf_ >= 0) {
      if (play_.latency) progress_ << "latency moved " << firstTickOf_ << " " << nowNs() << "\n";
      firstTickOf_ = -1;
    }
  }
  void accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec) return;
      if (!finishing()) {
        const auto peer = std::make_shared<Peer>(std::move(socket));
        const net::ConnectionId id = nextId_++;
        peer->ws().set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        peer->ws().async_accept([this, peer, id](beast::error_code handshake) {
          if (handshake || finishing()) return;
          peers_[id] = peer;
          session_->timePassed(nowMs());
          session_->connected(id);
          peer->start(
              [this, id](const std::string& frame) {
                session_->timePassed(nowMs());
                session_->received(id, frame);
                play(false);
              },
              [this, id] {
                peers_.erase(id);
                session_->disconnected(id);
              });
        });
      }
      accept();
    });
  }

  const NetworkPlay& play_;
  std::ostream& out_;
  std::ostream& progress_;
  Match match_;
  std::unique_ptr<net::HostSession> session_;
  tcp::acceptor acceptor_;
  std::map<net::ConnectionId, std::shared_ptr<Peer>> peers_;
  net::ConnectionId nextId_ = 1;
  std::int64_t firstTickOf_ = -1;  // the rest a guest's shot was fired at, until its first tick
};

class GuestEnd final : public Loop, public net::GuestEvents {
 public:
  GuestEnd(const NetworkPlay& options, std::ostream& out, std::ostream& progress)
      : Loop(options.tickMs), play_(options), out_(out), progress_(progress) {
    const NetworkPlay& play = options;
    if (play.seed) {
      random_.seed(*play.seed);
    } else {
      random_.randomize();
    }
    const std::optional<std::string> code = net::normalJoinCode(play.code);
    if (!code) throw InputError("--code " + play.code + ": not a join code (ten letters)");
    session_ =
        std::make_unique<net::GuestSession>(mirror_, net::GuestOptions{*code, play.name, true, play.level}, *this);
    // ws://HOST:PORT with an optional path.
    const std::string prefix = "ws://";
    if (play.url.compare(0, prefix.size(), prefix) != 0)
      throw InputError("--join " + play.url + ": not ws://HOST:PORT");
    const std::string rest = play.url.substr(prefix.size());
    const std::size_t slash = rest.find('/');
    const std::string hostPort = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? "/" : rest.substr(slash);
    const std::size_t colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0) throw InputError("--join " + play.url + ": not ws://HOST:PORT");
    std::string host = hostPort.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

    beast::error_code ec;
    tcp::resolver resolver(io());
    const auto endpoints = resolver.resolve(host, hostPort.substr(colon + 1), ec);
    tcp::socket socket(io());
    if (!ec) asio::connect(socket, endpoints, ec);
    if (ec) throw InputError("cannot connect to " + play.url + ": " + ec.message());
    peer_ = std::make_shared<Peer>(std::move(socket));
    peer_->ws().set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    peer_->ws().handshake(hostPort, path, ec);
    if (ec) throw InputError("no WebSocket at " + play.url + ": " + ec.message());
    peer_->start(
        [this](const std::string& frame) {
          session_->timePassed(nowMs());
          session_->received(frame);
          this->play(false);
        },
        [this] {
          open_ = false;
          session_->disconnected();
        });
    session_->timePassed(nowMs());
    session_->connected();
  }

  ~GuestEnd() override {
    progress_ << "rests compared " << session_->restsCompared() << ", corrected " << session_->corrections() << "\n";
  }

  const std::string& failure() const { return failure_; }

  void send(const std::string& frame) override { peer_->send(frame); }
  void close(const std::string& reason) override { peer_->close(reason); }
  void refused(const std::string& reason) override { fail("the host refused the join: " + reason); }
  void welcomed(const std::string& hostName) override { progress_ << "joined " << hostName << "'s game\n"; }
  void ended(const std::string& reason) override { fail(reason); }
  void fired(int /*disk*/) override { firstTickOf_ = session_->move(); }
  void matchEnded(int /*number*/, const std::string& record, std::uint64_t hash) override {
    printRecord(out_, record, hash);
    if (++matchesSeen_ >= play_.matches) {
      session_->leave("played " + std::to_string(matchesSeen_) + (matchesSeen_ == 1 ? " match" : " matches"));
      finish();
    }
  }

 protected:
  void play(bool tickDue) override {
    session_->timePassed(nowMs());
    if (finishing()) return;
    if (play_.tickMs > 0) {
      if (!tickDue) return;
      if (session_->animating()) {
        tick();
      } else {
        session_->tick();
        if (session_->canShoot()) shoot();
      }
      return;
    }
    while (session_->animating() && !finishing()) tick();
    session_->tick();
    if (session_->canShoot() && !finishing()) {
      shoot();
      again();
    } else if (session_->animating()) {
      again();
    }
  }
  bool connectionsOpen() const override { return open_; }

 private:
  void fail(const std::string& reason) {
    if (finishing()) return;
    failure_ = reason;
    session_->leave(reason);
    finish();
  }
  void shoot() {
    // The computer chooses with its own generator: the mirror's numbers are the host's.
    SearchOptions options = searchOptions();
    options.rules = mirror_.rules();
    const ShotChoice c = chooseShot(mirror_.position(), play_.level, random_, options);
    if (play_.latency) progress_ << "latency release " << session_->move() << " " << nowNs() << "\n";
    if (!session_->shoot(c.disk, c.x, c.y)) fail("the computer's shot was refused");
  }
  void tick() {
    session_->tick();
    if (firstTickOf_ >= 0) {
      if (play_.latency) progress_ << "latency moved " << firstTickOf_ << " " << nowNs() << "\n";
      firstTickOf_ = -1;
    }
  }

  const NetworkPlay& play_;
  std::ostream& out_;
  std::ostream& progress_;
  Match mirror_;
  Generator random_;
  std::unique_ptr<net::GuestSession> session_;
  std::shared_ptr<Peer> peer_;
  bool open_ = true;
  int matchesSeen_ = 0;
  std::string failure_;
  std::int64_t firstTickOf_ = -1;
};

}  // namespace

void hostNetworkGame(const NetworkPlay& play, std::ostream& out, std::ostream& progress) {
  HostEnd host(play, out, progress);
  host.run();
}

void joinNetworkGame(const NetworkPlay& play, std::ostream& out, std::ostream& progress) {
  std::string failure;
  {
    GuestEnd guest(play, out, progress);
    guest.run();
    failure = guest.failure();
  }
  if (!failure.empty()) throw InputError(failure);
}
