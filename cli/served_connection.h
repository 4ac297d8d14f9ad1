// A connection to the room server, plain or under TLS: HTTP requests for the
// site's files, until one asks for the game's WebSocket (at /ws, or at / as
// the clients before the site asked), which then carries the game's frames.
#pragma once

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>
// clang-format off
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
// clang-format on
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "cli/gathered_writes.h"
#include "cli/site_files.h"
#include "cli/websocket_connection.h"
#include "net/net.h"

namespace served {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;
using Request = http::request<http::string_body>;

// The TLS handshake, the first request and a WebSocket handshake each get so long.
inline constexpr auto kHandshakeTime = std::chrono::seconds(10);
// A page's connection that asks nothing more for so long is closed.
inline constexpr auto kIdlePageTime = std::chrono::seconds(15);
inline constexpr int kMostRequestsPerConnection = 200;
inline constexpr std::uint32_t kMostHeaderBytes = 8 * 1024;
inline constexpr std::uint64_t kMostBodyBytes = 1024;  // the site takes no uploads

// One game's WebSocket as the server holds it.
class GameLink {
 public:
  virtual ~GameLink() = default;
  virtual const std::string& address() const = 0;
  // Answers the upgrade; then `accepted`, every frame to `received`, and `lost` once it is gone.
  virtual void accept(const Request& upgrade, std::function<void()> accepted,
                      std::function<void(const std::string&)> received, std::function<void()> lost) = 0;
  // Frames go out one at a time in order, and a close after them.
  virtual void send(const std::string& frame) = 0;
  virtual void close(const std::string& reason) = 0;
};

// The server's side of a game's WebSocket: the tool's connection, with the
// address it counts against.
template <class Stream>
class WebSocketLink final : public GameLink, public std::enable_shared_from_this<WebSocketLink<Stream>> {
 public:
  WebSocketLink(Stream stream, std::string address)
      : connection_(std::make_shared<wire::WebSocketConnection<wire::GatheredWrites<Stream>>>(std::move(stream))),
        address_(std::move(address)) {
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = kHandshakeTime;
    timeout.idle_timeout = websocket::stream_base::none();  // the sessions drop silent connections
    timeout.keep_alive_pings = false;
    connection_->ws().set_option(timeout);
  }
  const std::string& address() const override { return address_; }

  void accept(const Request& upgrade, std::function<void()> accepted, std::function<void(const std::string&)> received,
              std::function<void()> lost) override {
    beast::get_lowest_layer(connection_->ws()).expires_never();
    connection_->ws().async_accept(
        upgrade, [self = this->shared_from_this(), accepted = std::move(accepted), received = std::move(received),
                  lost = std::move(lost)](beast::error_code ec) mutable {
          if (ec) {
            self->connection_->cut();
            lost();
            return;
          }
          self->connection_->start(std::move(received), std::move(lost));
          accepted();
        });
  }
  void send(const std::string& frame) override { connection_->send(frame); }
  void close(const std::string& reason) override { connection_->close(reason); }

 private:
  // A shot's frames to a player go out in one send.
  std::shared_ptr<wire::WebSocketConnection<wire::GatheredWrites<Stream>>> connection_;
  std::string address_;
};

// What a connection's requests reach: the site (none: the server holds games
// only), and the server, which takes an upgraded connection.
struct PageHandlers {
  const SiteFiles* site = nullptr;
  // Why the connection may not be served (a limit), or empty.
  std::string over;
  std::function<void(std::shared_ptr<GameLink>, const Request&)> upgraded;
  // The connection closed without becoming a game's; called at most once.
  std::function<void()> ended;
  // The server's figures as JSON, at /health.
  std::function<std::string()> health;
};

inline std::string_view view(beast::string_view text) { return {text.data(), text.size()}; }

// The path of a request target, its query and fragment left off.
inline std::string_view targetPath(std::string_view target) { return target.substr(0, target.find_first_of("?#")); }

template <class Stream>
class PageConnection final : public std::enable_shared_from_this<PageConnection<Stream>> {
 public:
  PageConnection(Stream stream, std::string address, PageHandlers handlers)
      : stream_(std::move(stream)), address_(std::move(address)), handlers_(std::move(handlers)) {}
  ~PageConnection() {
    if (!upgraded_ && handlers_.ended) handlers_.ended();
  }

  void start() {
    beast::get_lowest_layer(stream_).expires_after(kHandshakeTime);
    if constexpr (std::is_same_v<Stream, TlsStream>) {
      stream_.async_handshake(asio::ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
        if (!ec) self->read();
      });
    } else {
      read();
    }
  }

 private:
  void read() {
    parser_.emplace();
    parser_->header_limit(kMostHeaderBytes);
    parser_->body_limit(kMostBodyBytes);
    beast::get_lowest_layer(stream_).expires_after(requests_ == 0 ? kHandshakeTime : kIdlePageTime);
    http::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (!ec) self->take(self->parser_->release());
    });
  }

  void take(Request request) {
    ++requests_;
    const std::string_view path = targetPath(view(request.target()));
    if (websocket::is_upgrade(request) && (path == "/ws" || path == "/")) {
      upgraded_ = true;
      auto link = std::make_shared<WebSocketLink<Stream>>(std::move(stream_), address_);
      handlers_.upgraded(std::move(link), request);
      return;
    }
    SiteAnswer answer;
    if (!handlers_.over.empty()) {
      answer.status = 503;
      answer.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Retry-After", "10"}};
      answer.body = handlers_.over + "\n";
    } else if (path == "/health" && handlers_.health) {
      answer.status = 200;
      answer.headers = {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}};
      answer.body = handlers_.health();
    } else if (path == "/ws") {
      answer.status = 426;  // the game's socket, asked for as a page
      answer.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Upgrade", "websocket"}};
      answer.body = "The game's WebSocket: connect to it with a game, the page or diskbattle-cli play.\n";
    } else if (handlers_.site == nullptr) {
      answer.status = 404;
      answer.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
      answer.body = "This server holds games and serves no page (serve --site FOLDER serves one).\n";
    } else {
      answer = handlers_.site->answer({view(request.method_string()), view(request.target()),
                                       view(request[http::field::accept_encoding]),
                                       view(request[http::field::if_none_match])});
      // The page learns from this that its server holds games, at its socket beside it.
      answer.headers.emplace_back("Game-Socket", "ws");
    }
    write(std::move(answer), request.version(),
          request.keep_alive() && handlers_.over.empty() && requests_ < kMostRequestsPerConnection);
  }

  void write(SiteAnswer answer, unsigned version, bool keepAlive) {
    auto response =
        std::make_shared<http::response<http::string_body>>(static_cast<http::status>(answer.status), version);
    for (const auto& [name, value] : answer.headers) response->set(name, value);
    response->keep_alive(keepAlive);
    response->body() = std::move(answer.body);
    if (!answer.header("Content-Length") && answer.status != 304) response->content_length(response->body().size());
    beast::get_lowest_layer(stream_).expires_after(kIdlePageTime);
    http::async_write(stream_, *response,
                      [self = this->shared_from_this(), response, keepAlive](beast::error_code ec, std::size_t) {
                        if (ec) return;
                        if (keepAlive) {
                          self->read();
                        } else {
                          beast::error_code ignored;
                          beast::get_lowest_layer(self->stream_).socket().shutdown(tcp::socket::shutdown_send, ignored);
                        }
                      });
  }

  Stream stream_;
  std::string address_;
  PageHandlers handlers_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  int requests_ = 0;
  bool upgraded_ = false;
};

}  // namespace served
