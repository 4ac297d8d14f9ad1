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
