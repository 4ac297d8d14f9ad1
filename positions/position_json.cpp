/*
 * Converts positions to JSON and back, checking everything on the way in. A file's text goes
 * through readPositionFile to parsePosition, which parses it and hands the tree to
 * positionFromJson, where each field is fetched and checked by the small readers. A fault is
 * thrown as an InputError naming the field, and parsePosition puts the source's name in front. On
 * the way out reals pass through formatReal and are stored as strings, which the readers accept as
 * well as numbers.
 */
#include "positions/position_json.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <regex>
#include <type_traits>

namespace {

constexpr int kDisks = 16;

std::string quoted(const std::string& text) { return Json(text).dump(); }

// The result refers into object, which must therefore outlive it.
const Json& member(const Json& object, const char* key, const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end()) throw InputError(where + ": missing \"" + key + "\"");
  return *it;
}

// Text to a Real, read in the precision of Real itself, never through another width.
Real parseReal(const char* text) {
  // Reading a double through strtold would round twice and could miss the nearest double.
  if constexpr (std::is_same_v<Real, double>) {
    return std::strtod(text, nullptr);
  } else {
    return std::strtold(text, nullptr);
  }
}

// Printed through long double, which holds every Real exactly.
void printReal(char (&text)[64], int precision, Real v) {
  std::snprintf(text, sizeof text, "%.*Lg", precision, static_cast<long double>(v));
}

}  // namespace

std::string formatReal(Real v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  const int digits = std::numeric_limits<Real>::max_digits10;
  char text[64];
  // Tries one digit more each time and stops at the first text that reads back to the same bits,
  // which makes it the shortest: 0.1 is done at precision 1, 0.25 at precision 2.
  for (int precision = 1; precision <= digits; ++precision) {
    printReal(text, precision, v);
    if (sameBits(parseReal(text), v)) {
      // Whole numbers of moderate size read better without an exponent: 200, not 2e+02.
      const Real magnitude = std::fabs(v);
      if (magnitude >= 1 && magnitude < 1e21) {
        // For 200 precision 1 gives "2e+02"; log10 is about 2.3, so there are 3 integer digits and
        // it is printed again as "200". 1234.5 needed 5 digits for its 4 integer digits and stays
        // as it is.
        const int integerDigits = static_cast<int>(std::floor(std::log10(magnitude))) + 1;
        if (integerDigits > precision) printReal(text, integerDigits, v);
      }
      return text;
    }
  }
  return text;  // max_digits10 digits always read back
}

Real readReal(const Json& value, const std::string& where) {
  Real v = 0;
  if (value.is_number()) {
    v = value.get<Real>();
  } else if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    // Refuses texts that strtod would accept, such as "inf", "nan", "0x10" or a number after
    // blanks; "5." and ".5" pass. Being static, the pattern is compiled once.
    static const std::regex decimal(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
    if (!std::regex_match(text, decimal)) throw InputError(where + ": not a decimal number: " + quoted(text));
    v = parseReal(text.c_str());
    // Too large a number comes back from the parse as infinity, which is reported here with the
    // text that caused it.
    if (std::isinf(v)) throw InputError(where + ": beyond the range of a long double: " + quoted(text));
  } else {
    throw InputError(where + ": expected a number, found " + value.dump());
  }
  if (!std::isfinite(v)) throw InputError(where + ": not a finite number");
  return v;
}

// Goes through readReal, so 3, 3.0 and "3" all give 3, while 3.5 is refused.
std::int32_t readInteger(const Json& value, const std::string& where, std::int32_t lo, std::int32_t hi) {
  const Real v = readReal(value, where);
  if (v != std::trunc(v)) throw InputError(where + ": not a whole number: " + formatReal(v));
  // The range has to be checked before the cast, because converting a real that does not fit in
  // the integer type is undefined.
  if (v < lo || v > hi) {
    throw InputError(where + ": " + formatReal(v) + " is out of range " + std::to_string(lo) + ".." +
                     std::to_string(hi));
  }
  return static_cast<std::int32_t>(v);
}

Json disksToJson(const Position& position) {
  Json disks = Json::array();
  // Disks are numbered from 1 in a Position and from 0 in the array: disk 1 is written at index 0.
  for (int i = 1; i <= kDisks; ++i) {
    const DiskState& d = position.disks[i];
    disks.push_back(Json{{"x", formatReal(d.x)},
                         {"y", formatReal(d.y)},
                         {"speed", formatReal(d.speed)},
                         {"angle", formatReal(d.angle)},
                         {"alive", d.alive}});
  }
  return disks;
}

Json positionToJson(const Position& position) {
  return Json{{"turn", position.turn},
              {"shotlost", {position.shotlost[0], position.shotlost[1]}},
              {"disks", disksToJson(position)}};
}

// Fills a local position, so a throw halfway leaves the caller nothing half read. A missing
// "shotlost" keeps the values Position starts with; "turn" and "disks" are required.
Position positionFromJson(const Json& json) {
  if (!json.is_object())
    throw InputError(std::string("expected an object with \"turn\" and \"disks\", found ") + json.type_name());
  Position position;
  position.turn = static_cast<std::uint8_t>(readInteger(member(json, "turn", "position"), "turn", 0, 1));
  if (const auto it = json.find("shotlost"); it != json.end()) {
    if (!it->is_array() || it->size() != 2) throw InputError("shotlost: expected two integers, found " + it->dump());
    for (int side = 0; side < 2; ++side) {
      position.shotlost[side] = readInteger((*it)[side], "shotlost[" + std::to_string(side) + "]", 0, 8);
    }
  }
  const Json& disks = member(json, "disks", "position");
  if (!disks.is_array())
    throw InputError(std::string("disks: expected an array of 16 disks, found ") + disks.type_name());
  if (disks.size() != kDisks) {
    throw InputError("disks: " + std::to_string(disks.size()) + " disks, expected " + std::to_string(kDisks));
  }
  for (int i = 1; i <= kDisks; ++i) {
    const Json& disk = disks[i - 1];
    // Messages use the array's index, so a fault in disk 4 is reported under "disks[3]".
    const std::string where = "disks[" + std::to_string(i - 1) + "]";
    if (!disk.is_object()) throw InputError(where + ": expected an object, found " + disk.type_name());
    DiskState& d = position.disks[i];
    d.x = readReal(member(disk, "x", where), where + ".x");
    d.y = readReal(member(disk, "y", where), where + ".y");
    d.speed = readReal(member(disk, "speed", where), where + ".speed");
    d.angle = readReal(member(disk, "angle", where), where + ".angle");
    const Json& alive = member(disk, "alive", where);
    // Numbers and strings such as 1 or "true" are not taken for a boolean.
    if (!alive.is_boolean()) throw InputError(where + ".alive: expected true or false, found " + alive.dump());
    d.alive = alive.get<bool>();
  }
  return position;
}

Position readPositionFile(const std::string& path) {
  // Binary mode hands the bytes to the parser without line end translation.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw InputError(path + ": cannot read: " + std::strerror(errno));
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {  // a directory opens, and fails at the first read
    throw InputError(path + ": cannot read: " + std::strerror(errno));
  }
  return parsePosition(text, path);
}

Position parsePosition(const std::string& text, const std::string& where) {
  Json json;
  try {
    json = Json::parse(text);
  } catch (const Json::exception& e) {
    // The library's message starts with its own tag in brackets.
    std::string message = e.what();
    // Drops everything up to and including the first "] ", so that "[tag] text" becomes "text"; a
    // message without it is kept whole.
    if (const auto end = message.find("] "); end != std::string::npos) message.erase(0, end + 2);
    throw InputError(where + ": invalid JSON: " + message);
  }
  try {
    return positionFromJson(json);
  } catch (const InputError& e) {
    // Throws a new error with the source in front, as in "a.json: disks[3].x: not a finite
    // number".
    throw InputError(where + ": " + e.what());
  }
}
