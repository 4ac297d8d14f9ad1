/*
 * Turns what a person typed or opened into a server's WebSocket address, with the page and the
 * code where they are given, and builds the links that carry a code. readGameAddress cuts the text
 * step by step: outer spaces, scheme, fragment, query, then authority and path. A part that does
 * not fit ends the reading with nothing, so the caller gets a filled address or none. pageOfServer
 * goes the other way, from the WebSocket to the page, and joinLink and watchLink put a code behind
 * such a page.
 */
#include "net/links.h"

#include <cctype>

#include "net/net.h"

namespace net {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed: tolower is undefined for a negative char, which a byte of
  // UTF-8 can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// HOST[:PORT] as a URL has it: a name or address, or [IPv6], and digits after the colon.
bool soundAuthority(std::string_view authority) {
  if (authority.empty()) return false;
  std::string_view host = authority;
  std::string_view port;
  if (authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(0, close + 1);
    const std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      if (port.empty()) return false;
    }
  } else {
    // The last colon parts host from port. An IPv6 address without brackets fails below: "::1"
    // gives the host ":", and a colon is no character of a host.
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
      if (port.empty()) return false;
    }
    for (const char c : host) {
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_')) return false;
    }
  }
  if (host.empty() || port.size() > 5) return false;
  for (const char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

std::optional<GameAddress> readGameAddress(std::string_view typed) {
  while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.front()))) typed.remove_prefix(1);
  while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.back()))) typed.remove_suffix(1);
  // A bare HOST[:PORT] is a server's WebSocket, as a host tells it; a bare
  // join code is typed in the wrong box, and no name of a machine.
  if (typed.find("://") == std::string_view::npos) {
    if (typed.empty() || normalJoinCode(typed)) return std::nullopt;
    // The second call finds "://" in its text, so the recursion goes one step deep.
    return readGameAddress("ws://" + std::string(typed));
  }
  const std::size_t schemeEnd = typed.find("://");
  const std::string scheme = lower(typed.substr(0, schemeEnd));
  const bool page = scheme == "http" || scheme == "https";
  if (!page && scheme != "ws" && scheme != "wss") return std::nullopt;
  const bool secure = scheme == "https" || scheme == "wss";

  std::string_view rest = typed.substr(schemeEnd + 3);
  std::string_view fragment;
  // The fragment goes first, so that a '?' behind the '#' stays part of the fragment and is not
  // taken for the start of a query.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  rest = rest.substr(0, rest.find('?'));
  const std::size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  std::string path(slash == std::string_view::npos ? "/" : rest.substr(slash));
  if (!soundAuthority(authority) || authority.find('@') != std::string_view::npos) return std::nullopt;

  GameAddress address;
  const std::string origin = std::string(authority);
  if (page) {
    // The page's folder: the file's name, if any, is left off.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    address.page = scheme + "://" + origin + folder;
    address.server = std::string(secure ? "wss" : "ws") + "://" + origin + folder + "ws";
  } else {
    address.server = scheme + "://" + origin + path;
  }

  // A lone '#' at the end leaves the fragment empty and counts as no fragment at all.
  if (!fragment.empty()) {
    const std::size_t equals = fragment.find('=');
    const std::string_view key = fragment.substr(0, equals);
    if (equals == std::string_view::npos || (key != "join" && key != "watch")) return std::nullopt;
    const std::optional<std::string> code = normalJoinCode(fragment.substr(equals + 1));
    if (!code) return std::nullopt;
    (key == "join" ? address.join : address.watch) = *code;
  }
  return address;
}

std::string pageOfServer(std::string_view server) {
  const std::size_t schemeEnd = server.find("://");
  if (schemeEnd == std::string_view::npos) return "";
  const bool secure = lower(server.substr(0, schemeEnd)) == "wss";
  std::string_view rest = server.substr(schemeEnd + 3);
  const std::size_t slash = rest.find('/');
  std::string folder = "/";
  if (slash != std::string_view::npos) {
    const std::string_view path = rest.substr(slash);
    folder = std::string(path.substr(0, path.rfind('/') + 1));
    rest = rest.substr(0, slash);
  }
  return std::string(secure ? "https" : "http") + "://" + std::string(rest) + folder;
}

std::string joinLink(const std::string& page, const std::string& joinCode) {
  return page + "#join=" + shownJoinCode(joinCode);
}

std::string watchLink(const std::string& page, const std::string& watchCode) {
  return page + "#watch=" + shownJoinCode(watchCode);
}

}  // namespace net
