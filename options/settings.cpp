/*
 * Turns the settings text into a Settings value and back. Reading pulls one line at a time through
 * a SettingsReader, whose position carries over from call to call, so the calls must follow the
 * file's line order exactly. Writing emits the same order, with words after some numbers that the
 * reader skips; a change to one function's order needs the same change in the other.
 */
#include <algorithm>
#include <sstream>

#include "engine/engine.h"
#include "options/options.h"

int readSettings(std::string_view text, Settings& settings) {
  SettingsReader reader(text);
  int lines = 0;
  // Each line is applied as soon as it is read, so that a bad one keeps all before it.
  auto number = [&](auto apply) {
    // Reading the number also consumes the rest of its line, so a name read next starts on its own
    // line.
    const std::optional<std::int32_t> v = reader.number();
    if (!v) return false;
    apply(*v);
    ++lines;
    return true;
  };
  // An empty line still counts and clears the name; only the end of the text fails here.
  auto name = [&](std::string& into) {
    std::optional<std::string> v = reader.line();
    if (!v) return false;
    into = std::move(*v);
    ++lines;
    return true;
  };
  auto level = [](std::int32_t v) { return std::clamp(v, kLowestLevel, kHighestLevel); };
  auto box = [](bool& into) { return [&into](std::int32_t v) { into = v > 0; }; };
  // A stored 12 becomes 8 and -3 becomes 0; the line counts as applied either way.
  if (!number([&](std::int32_t v) { settings.rndfactor = std::clamp(v, 0, kHighestRandomFactor); })) return lines;
  if (!number(box(settings.rndcomponly))) return lines;
  if (!number(box(settings.randomFirstTurn))) return lines;
  if (!number(box(settings.comp[0]))) return lines;
  if (!number([&](std::int32_t v) { settings.skill[0] = level(v); })) return lines;
  if (!name(settings.name[0])) return lines;
  if (!number(box(settings.comp[1]))) return lines;
  if (!number([&](std::int32_t v) { settings.skill[1] = level(v); })) return lines;
  if (!name(settings.name[1])) return lines;
  for (std::uint32_t& color : settings.colors) {
    if (!number([&](std::int32_t v) { color = static_cast<std::uint32_t>(v); })) return lines;
  }
  if (!number([&](std::int32_t v) { settings.left = v; })) return lines;
  if (!number([&](std::int32_t v) { settings.top = v; })) return lines;
  // A seventeenth line and an eighteenth, which a reader of sixteen lines never reaches.
  if (!number([&](std::int32_t v) { settings.clientHeight = std::max(0, v); })) return lines;
  // The result is not needed, as the count already tells 17 from 18. Without this line the sound
  // keeps the value the caller passed in.
  number([&](std::int32_t v) { settings.sound = v > 0; });
  return lines;
}

std::string settingsText(const Settings& s) {
  auto flag = [](bool on) { return on ? "1" : "0"; };
  // Written signed because number() refuses anything above INT32_MAX: 0xFFFFFFFF goes out as -1
  // and the cast in readSettings restores it.
  auto color = [](std::uint32_t c) { return static_cast<std::int32_t>(c); };
  std::ostringstream out;
  out << s.rndfactor << " Random\r\n"
      << flag(s.rndcomponly) << " Rnd for comp\r\n"
      << flag(s.randomFirstTurn) << " Rnd first turn\r\n"
      << flag(s.comp[0]) << " Comp1\r\n"
      << s.skill[0] << " CompType1\r\n"
      << s.name[0] << "\r\n"
      << flag(s.comp[1]) << " Comp1\r\n"
      << s.skill[1] << " CompType1\r\n"
      << s.name[1] << "\r\n"
      << color(s.colors[0]) << " Colors\r\n"
      << color(s.colors[1]) << "\r\n"
      << color(s.colors[2]) << "\r\n"
      << color(s.colors[3]) << "\r\n"
      << color(s.colors[4]) << "\r\n"
      << s.left << " Position\r\n"
      << s.top << "\r\n";
  // Lines are known by position alone, so with the sound off a size of 0 is still written to keep
  // the sound on line eighteen.
  if (s.clientHeight > 0 || !s.sound) out << s.clientHeight << " Size\r\n";
  if (!s.sound) out << "0 Sound\r\n";
  return out.str();
}
