// diskbattle-cli serve: a room server. Any number of games, each named by its
// code, between two remote players; net::Rooms holds the games and every check,
// this file carries WebSocket frames (Boost.Beast on one Asio io_context), the
// time, the limits of each address, and the state file across a restart.
//
// The state file, STATE-DIR/games: one line a game, as net::Rooms::saved()
// writes it (the idle milliseconds, a blank, the game as a JSON object). It is
// written on SIGTERM or SIGINT (to games.tmp, then renamed), read back and
// removed at the next start.

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>
// clang-format off
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
// clang-format on
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "cli/command.h"
#include "net/net.h"
#include "positions/position_json.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct ServeOptions {
  int port = 0;
  std::string bind = "0.0.0.0";
  std::string stateDir;
  int idleMinutes = 60;
  std::size_t mostGames = 5000;
  int mostPerAddress = 16;
};

// A frame over the protocol's limit but within this one is refused by the
// session with its reason; a longer one is cut off by the connection itself.
constexpr std::size_t kMostFrameBytes = 2 * net::kMostMessageBytes;
// Frames waiting to go to a connection that does not read: beyond this it is dropped.
constexpr std::size_t kMostQueuedBytes = 1 << 20;
constexpr auto kHandshakeTime = std::chrono::seconds(10);
constexpr auto kTickTime = std::chrono::milliseconds(100);

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One WebSocket connection: frames go out one at a time in order, and a close after them.
class Link : public std::enable_shared_from_this<Link> {
 public:
  Link(tcp::socket socket, std::string address) : ws_(std::move(socket)), address_(std::move(address)) {
    beast::error_code ignored;
    ws_.next_layer().socket().set_option(tcp::no_delay(true), ignored);
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = kHandshakeTime;
    timeout.idle_timeout = websocket::stream_base::none();  // the sessions drop silent connections
    timeout.keep_alive_pings = false;
    ws_.set_option(timeout);
    ws_.read_message_max(kMostFrameBytes);
    ws_.text(true);
  }
  const std::string& address() const { return address_; }

  void accept(std::function<void()> accepted, std::function<void(const std::string&)> received,
              std::function<void()> lost) {
    received_ = std::move(received);
    lost_ = std::move(lost);
    ws_.async_accept([self = shared_from_this(), accepted = std::move(accepted)](beast::error_code ec) {
      if (ec) {
        self->lose();
        return;
      }
      accepted();
      self->read();
    });
  }
  void send(const std::string& frame) {
    if (closing_ || gone_) return;
    queuedBytes_ += frame.size();
    if (queuedBytes_ > kMostQueuedBytes) {
      lose();
      return;
    }
    queue_.push_back(frame);
    if (!writing_) writeNext();
  }
  void close(const std::string& reason) {
    if (closing_ || gone_) return;
    closing_ = true;
    reason_ = reason.substr(0, 120);  // a close frame carries at most 123 bytes of reason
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
      self->queuedBytes_ -= self->queue_.front().size();
      self->queue_.pop_front();
      self->writeNext();
    });
  }
  void closeNow() {
    // A peer that never answers the close is let go after the handshake time.
    beast::get_lowest_layer(ws_).expires_after(kHandshakeTime);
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
  std::string address_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  std::size_t queuedBytes_ = 0;
  std::function<void(const std::string&)> received_;
  std::function<void()> lost_;
  std::string reason_;
  bool writing_ = false, closing_ = false, gone_ = false;
};

net::RoomLimits limits(const ServeOptions& options) {
  net::RoomLimits limits;
  limits.mostGames = options.mostGames;
  // An address may create games for four times the connections it may hold.
  limits.mostGamesPerAddress = 4 * options.mostPerAddress;
  limits.idleMs = std::int64_t{options.idleMinutes} * 60 * 1000;
  return limits;
}

class Server final : public net::RoomEvents {
 public:
  Server(const ServeOptions& options, std::ostream& out)
      : options_(options),
        out_(out),
        rooms_(limits(options), *this),
        acceptor_(io_),
        timer_(io_),
        signals_(io_, SIGINT, SIGTERM) {
    rooms_.timePassed(nowMs());
    if (!options.stateDir.empty()) restore();
    beast::error_code ec;
    const auto address = asio::ip::make_address(options.bind, ec);
    if (ec) throw InputError("--bind " + options.bind + ": not an address");
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      throw InputError("cannot listen on " + options.bind + " port " + std::to_string(options.port) + ": " +
                       ec.message());
    }
    signals_.async_wait([this](beast::error_code ec, int) {
      if (!ec) stop();
    });
    accept();
    tick();
  }

  void run() { io_.run(); }

  void send(net::ConnectionId id, const std::string& frame) override {
    if (const auto it = links_.find(id); it != links_.end()) it->second->send(frame);
  }
  void close(net::ConnectionId id, const std::string& reason) override {
    if (const auto it = links_.find(id); it != links_.end()) it->second->close(reason);
  }
  void gameEvent(const std::string& line) override {
    out_ << line << "\n";
    out_.flush();
  }

 private:
  // Connections at most: two a game, and room for those still in the lobby.
  std::size_t mostConnections() const { return 2 * options_.mostGames + 256; }

  void accept() {
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (stopping_) return;
      if (!ec) admit(std::move(socket));
      accept();
    });
  }

  void admit(tcp::socket socket) {
    beast::error_code ec;
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec) return;
    const std::string address = remote.address().to_string();
    auto link = std::make_shared<Link>(std::move(socket), address);
    std::string over;
    if (perAddress_[address] >= options_.mostPerAddress) {
      over = "too many connections from your address";
    } else if (links_.size() >= mostConnections()) {
      over = "the server holds too many connections";
    }
    if (perAddress_[address] == 0) perAddress_.erase(address);
    if (!over.empty()) {
      // Told why once the handshake is done, then closed; never counted.
      std::weak_ptr<Link> weak = link;
      link->accept(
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
    links_[id] = link;
    link->accept([this, id, address] { rooms_.connected(id, address); },
                 [this, id](const std::string& frame) { rooms_.received(id, frame); }, [this, id] { lost(id); });
  }

  void lost(net::ConnectionId id) {
    const auto it = links_.find(id);
    if (it == links_.end()) return;
    const std::string address = it->second->address();
    links_.erase(it);
    if (--perAddress_[address] <= 0) perAddress_.erase(address);
    if (!stopping_) rooms_.disconnected(id);
  }

  void tick() {
    timer_.expires_after(kTickTime);
    timer_.async_wait([this](beast::error_code ec) {
      if (ec || stopping_) return;
      rooms_.timePassed(nowMs());
      tick();
    });
  }

  std::filesystem::path stateFile() const { return std::filesystem::path(options_.stateDir) / "games"; }

  void restore() {
    std::ifstream in(stateFile(), std::ios::binary);
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    in.close();
    std::vector<std::string> faults;
    rooms_.restore(text.str(), faults);
    for (const std::string& fault : faults) std::cerr << "serve: " << stateFile().string() << " " << fault << "\n";
    std::error_code ignored;
    std::filesystem::remove(stateFile(), ignored);
  }

  void save() {
    std::error_code made;
    std::filesystem::create_directories(options_.stateDir, made);
    const std::filesystem::path temporary = stateFile().string() + ".tmp";
    {
      std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
      file << rooms_.saved();
      file.flush();
      if (!file) {
        std::cerr << "serve: cannot write " << temporary.string() << "\n";
        return;
      }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, stateFile(), ec);
    if (ec) std::cerr << "serve: cannot rename " << temporary.string() << ": " << ec.message() << "\n";
  }

  // Every game is kept, every connection closed without a word of leaving: the
  // players try again and rejoin the next server with their codes.
  void stop() {
    stopping_ = true;
    beast::error_code ignored;
    acceptor_.close(ignored);
    timer_.cancel();
    if (!options_.stateDir.empty()) save();
    for (auto& [id, link] : links_) link->close("the server restarts; rejoin with your code");
    // Closes that are not answered soon are cut.
    timer_.expires_after(std::chrono::seconds(1));
    timer_.async_wait([this](beast::error_code) { io_.stop(); });
  }

  ServeOptions options_;
  std::ostream& out_;
  asio::io_context io_;
  net::Rooms rooms_;
  tcp::acceptor acceptor_;
  asio::steady_timer timer_;
  asio::signal_set signals_;
  std::map<net::ConnectionId, std::shared_ptr<Link>> links_;
  std::map<std::string, int> perAddress_;
  net::ConnectionId nextId_ = 1;
  bool stopping_ = false;
};

}  // namespace

Command addServeCommand(CLI::App& app) {
  const auto options = std::make_shared<ServeOptions>();
  auto* command = app.add_subcommand(
      "serve",
      "Serves networked games between remote players: a player creates a game and gets its code, the other joins "
      "with it. Prints one line a game event (created, joined, left, ended). On SIGTERM or SIGINT it keeps every "
      "game in STATE-DIR/games, which the next start takes back.");
  command->add_option("--port", options->port, "port to listen on")->required()->check(CLI::Range(0, 65535));
  command->add_option("--bind", options->bind, "address to listen on (all by default)");
  command->add_option("--state-dir", options->stateDir, "folder of the games kept across a restart (none by default)");
  command->add_option("--idle-minutes", options->idleMinutes, "a game untouched so long is removed")
      ->check(CLI::Range(1, 60 * 24 * 365));
  command->add_option("--max-games", options->mostGames, "games held at once")->check(CLI::Range(1, 10000000));
  command->add_option("--max-per-address", options->mostPerAddress, "connections from one address at once")
      ->check(CLI::Range(1, 1000000));
  return {command,
          [options](std::ostream& out, std::ostream&) {
            Server server(*options, out);
            server.run();
          },
          true};
}
