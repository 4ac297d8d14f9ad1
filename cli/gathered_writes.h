// The stream under a server's WebSocket: what the WebSocket writes in one
// pass of the loop goes out in one send, so that a shot's "fired" and "rest"
// reach a player together instead of as two sends. A write is taken at once
// (copied) while less than kMostQueuedBytes waits; beyond that it fails, and
// the connection with it, as a client that does not read is dropped.
#pragma once

// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>
// clang-format off
#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>
// clang-format on
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/websocket_connection.h"

namespace wire {

template <class Next>
class GatheredWrites {
 public:
  using executor_type = typename Next::executor_type;
  using next_layer_type = Next;

  template <class... Args>
  explicit GatheredWrites(Args&&... args)
      : next_(std::forward<Args>(args)...), state_(std::make_shared<State>(&next_)) {}
  ~GatheredWrites() { state_->next = nullptr; }
  GatheredWrites(const GatheredWrites&) = delete;
  GatheredWrites& operator=(const GatheredWrites&) = delete;

  executor_type get_executor() noexcept { return next_.get_executor(); }
  Next& next_layer() noexcept { return next_; }
  const Next& next_layer() const noexcept { return next_; }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return next_.async_read_some(buffers, std::forward<Token>(token));
  }

  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    return asio::async_initiate<Token, void(beast::error_code, std::size_t)>(
        [state = state_](auto handler, const Buffers& buffers) {
          const std::size_t bytes = asio::buffer_size(buffers);
          beast::error_code ec = state->failed;
          if (!ec && state->waiting.size() + state->sending.size() + bytes > kMostQueuedBytes) {
            ec = asio::error::no_buffer_space;
          }
          if (!ec) {
            const std::size_t before = state->waiting.size();
            state->waiting.resize(before + bytes);
            asio::buffer_copy(asio::buffer(state->waiting.data() + before, bytes), buffers);
            sendSoon(state);
          }
          const auto executor = state->next->get_executor();
          asio::post(executor, beast::bind_front_handler(std::move(handler), ec, ec ? 0 : bytes));
        },
        token, buffers);
  }

  // Sends what waits now: the connection above says so once it has handed over every frame it had.
  void sendNow() { send(state_); }

  // Calls `done` once everything taken has gone out (or failed): a teardown waits for it.
  void whenSent(std::function<void()> done) {
    if (state_->waiting.empty() && state_->sending.empty()) {
      done();
    } else {
      state_->sent.push_back(std::move(done));
    }
  }

 private:
  struct State {
    explicit State(Next* n) : next(n) {}
    Next* next;  // none once the stream is gone
    std::string waiting, sending;
    bool scheduled = false;
    beast::error_code failed;
    std::vector<std::function<void()>> sent;
  };

  // Everything written in this pass goes in one send at its end, unless sendNow() comes first. Two
  // hops of the loop: the WebSocket hands its next frame over only once the last write's completion
  // has run, which was posted after the first hop.
  static void sendSoon(const std::shared_ptr<State>& state) {
    if (state->scheduled || !state->sending.empty()) return;
    state->scheduled = true;
    const auto executor = state->next->get_executor();
    asio::post(executor, [state, executor] {
      asio::post(executor, [state] {
        state->scheduled = false;
        send(state);
      });
    });
  }
  static void send(const std::shared_ptr<State>& state) {
    if (state->next == nullptr || !state->sending.empty()) return;
    if (state->waiting.empty() || state->failed) {
      finish(state);
      return;
    }
    // Neither buffer is kept between sends: a connection at rest holds none.
    state->sending = std::move(state->waiting);
    state->waiting = std::string();
    asio::async_write(*state->next, asio::buffer(state->sending), [state](beast::error_code ec, std::size_t) {
      state->sending = std::string();
      if (state->next == nullptr) return;
      if (ec) state->failed = ec;
      send(state);
    });
  }
  static void finish(const std::shared_ptr<State>& state) {
    std::vector<std::function<void()>> sent;
    sent.swap(state->sent);
    for (const auto& done : sent) done();
  }

  Next next_;
  std::shared_ptr<State> state_;
};

// The WebSocket's close ends the stream below once what waits has gone out.
template <class Next, class Handler>
void async_teardown(beast::role_type role, GatheredWrites<Next>& stream, Handler&& handler) {
  auto held = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
  stream.whenSent([role, &stream, held] {
    using beast::websocket::async_teardown;
    async_teardown(role, stream.next_layer(), [held](beast::error_code ec) { std::move (*held)(ec); });
  });
}

template <class Next>
void teardown(beast::role_type role, GatheredWrites<Next>& stream, beast::error_code& ec) {
  using beast::websocket::teardown;
  teardown(role, stream.next_layer(), ec);
}

}  // namespace wire
