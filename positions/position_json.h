// Positions as JSON. Reals keep every bit: they are read
// from JSON numbers or decimal strings at full precision and written as the
// shortest decimal string that reads back to the same value.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"

// Keys keep the order they were written in; JSON numbers with a fraction or an
// exponent are read in the precision of Real, not through another width.
using Json =
    nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t, Real>;

// Bad input from the user; the message names the problem and where it is.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The shortest decimal text that reads back to exactly `v`; "inf" or "nan" for those.
std::string formatReal(Real v);

// A finite real from a JSON number or a string holding a decimal number;
// `where` names the value in the message of the InputError thrown otherwise.
Real readReal(const Json& value, const std::string& where);
// A whole number in lo..hi, from the same kinds of value.
std::int32_t readInteger(const Json& value, const std::string& where, std::int32_t lo, std::int32_t hi);

Json positionToJson(const Position& position);
Json disksToJson(const Position& position);
// Throws InputError naming the field at fault.
Position positionFromJson(const Json& json);
// Reads and checks a position file; every InputError starts with the file's name.
Position readPositionFile(const std::string& path);
// Reads and checks the text of a position; every InputError starts with `where`.
Position parsePosition(const std::string& text, const std::string& where);
