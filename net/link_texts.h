// What a player is told of a game's links and its watchers, on the page and in the window alike.
#pragma once

#include <string>

#include "net/net.h"

namespace net {

inline constexpr const char* kPlayFriendItem = "Play a &friend";
inline constexpr const char* kFriendLinkLabel = "Send this link to your friend:";
inline constexpr const char* kWatchLinkLabel = "Anyone can watch with this one:";
inline constexpr const char* kCopyLink = "Copy";
inline constexpr const char* kShareLink = "Share";
inline constexpr const char* kLinkCopied = "Copied";
inline constexpr const char* kShareTitle = "Disk Battle";
inline constexpr const char* kShareText = "Play Disk Battle with me:";
inline constexpr const char* kWatchingNetworkGame = "Watching the network game...";
inline constexpr const char* kNamePrompt = "Your name:";

// The dialog that joins a game or creates one on a server, in the window and on the page.
inline constexpr const char* kJoinDialogTitle = "Join a network game";
inline constexpr const char* kAddressPrompt = "Address:";
inline constexpr const char* kAddressPlaceholder = "ws://HOST:PORT";
inline constexpr const char* kJoinByCode = "Join the game with this code:";
inline constexpr const char* kCodePlaceholder = "abcde-fghjk";
inline constexpr const char* kCodeName = "Join code";  // the code's box, for assistive technology
inline constexpr const char* kCreateOnServer = "Create a new game on this server";
inline constexpr const char* kComputerPlaysMySide = "The computer plays my side";
inline constexpr const char* kLevelPrompt = "Its level:";
inline constexpr const char* kOptionsRuleTheMatch = "Your options rule the match: the random factor and who begins.";
inline constexpr const char* kJoinTold = "The host or the other player tells you an address and the join code.";
inline std::string createTold() {
  return std::string("A server's address: you pass the code it gives on to the other player.\n") + kOptionsRuleTheMatch;
}

inline std::string watchingGameOf(const std::string& first, const std::string& second) {
  return "You are watching the game of " + first + " and " + (second.empty() ? "a player still to come" : second);
}
// How many watch a game, for its players; empty while nobody does.
inline std::string watchersText(int watchers) {
  if (watchers <= 0) return "";
  return watchers == 1 ? "1 person watches" : std::to_string(watchers) + " people watch";
}

// What a player is told when the count changes: the number, or that the last watcher went.
inline std::string watchersNews(int watchers) {
  return watchers > 0 ? watchersText(watchers) : "Nobody watches any more";
}

// What a player is told when the other player pauses, opens the options, or goes on.
inline std::string otherHeldNews(const std::string& name, Held held) {
  switch (held) {
    case Held::kPaused:
      return name + " has paused the game";
    case Held::kOptions:
      return name + " has opened the options";
    case Held::kNothing:
      break;
  }
  return name + " plays on";
}

}  // namespace net
