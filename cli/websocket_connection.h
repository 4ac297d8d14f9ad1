// One WebSocket connection of the tool, plain or under TLS, whichever end
// opened it: the room server's players, `play --host`'s guests, a guest's
// connection to its host and the test bots all carry their frames through it.
// Frames go out one at a time in order, a close after them; a connection that
// does not read what is sent to it is dropped, and one that does not answer a
// close is let go.
#pragma once

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>
// clang-format off
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
// clang-format on
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "net/net.h"

namespace wire {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Bytes of frames waiting to go to a connection that does not read: beyond this it is dropped.
inline constexpr std::size_t kMostQueuedBytes = 1 << 20;
// A close that the other end does not answer within so long ends the connection all the same.
inline constexpr std::chrono::milliseconds kCloseTime{10000};

// A connection as its user sees it, whatever its stream.
class Connection {
 public:
  virtual ~Connection() = default;
  // Once the connection is open: reads until it closes, every frame to `received`, then calls `lost` once.
  virtual void start(std::function<void(const std::string&)> received, std::function<void()> lost) = 0;
  virtual void send(const std::string& frame) = 0;
  virtual void close(const std::string& reason) = 0;
  // Drops the connection at once, without a word and without calling `lost`.
  virtual void cut() = 0;
  // Bytes of frames sent and not yet written out.
  virtual std::size_t queuedBytes() const = 0;
};

template <class Stream>
class WebSocketConnection final : public Connection, public std::enable_shared_from_this<WebSocketConnection<Stream>> {
 public:
  // The stream's own arguments: a socket, or a stream and a TLS context.
  template <class... Args>
  explicit WebSocketConnection(Args&&... args) : ws_(std::forward<Args>(args)...), closeTimer_(ws_.get_executor()) {
    ws_.read_message_max(net::kMostFrameBytes);
    ws_.text(true);
  }
  // For the handshake, which each end makes its own way, and its time-outs.
  websocket::stream<Stream>& ws() { return ws_; }

  void start(std::function<void(const std::string&)> received, std::function<void()> lost) override {
    // Frames go out as they are written: a shot must not wait for the
    // acknowledgement of the frame before it.
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
    received_ = std::move(received);
    lost_ = std::move(lost);
    read();
  }
  void send(const std::string& frame) override {
    if (closing_ || gone_) return;
    queuedBytes_ += frame.size();
    if (queuedBytes_ > kMostQueuedBytes) {
      lose();
      return;
    }
    queue_.push_back(frame);
    if (!writing_) writeNext();
  }
  void close(const std::string& reason) override {
    if (closing_ || gone_) return;
    closing_ = true;
    reason_ = reason.substr(0, 120);  // a close frame carries at most 123 bytes of reason
    if (!writing_) closeNow();
  }
  void cut() override {
    if (gone_) return;
    lost_ = nullptr;
    lose();
  }
  std::size_t queuedBytes() const override { return queuedBytes_; }
  // For a test, which cannot wait the whole close time.
  void setCloseTime(std::chrono::milliseconds closeTime) { closeTime_ = closeTime; }

 private:
  void read() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) {
        self->lose();
        return;
      }
      const std::string frame = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      if (!self->closing_ && self->received_) self->received_(frame);
      if (!self->gone_) self->read();
    });
  }
  void writeNext() {
    if (queue_.empty()) {
      writing_ = false;
      // A stream that gathers writes sends them once every frame is handed over.
      if constexpr (requires { ws_.next_layer().sendNow(); }) ws_.next_layer().sendNow();
      if (closing_) closeNow();
      return;
    }
    writing_ = true;
    ws_.async_write(asio::buffer(queue_.front()), [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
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
    // A timer of its own: the stream's expiry would not reach the read already under way.
    closeTimer_.expires_after(closeTime_);
    closeTimer_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
      if (!ec) self->lose();
    });
    ws_.async_close(websocket::close_reason(websocket::close_code::normal, reason_),
                    [self = this->shared_from_this()](beast::error_code) { self->lose(); });
  }
  void lose() {
    if (gone_) return;
    gone_ = true;
    closeTimer_.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    // Let go of the call once made: what it holds may hold this connection.
    const std::function<void()> lost = std::move(lost_);
    lost_ = nullptr;
    if (lost) lost();
  }

  websocket::stream<Stream> ws_;
  asio::steady_timer closeTimer_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  std::size_t queuedBytes_ = 0;
  std::function<void(const std::string&)> received_;
  std::function<void()> lost_;
  std::string reason_;
  std::chrono::milliseconds closeTime_ = kCloseTime;
  bool writing_ = false, closing_ = false, gone_ = false;
};

using PlainConnection = WebSocketConnection<PlainStream>;
using TlsConnection = WebSocketConnection<TlsStream>;

}  // namespace wire
