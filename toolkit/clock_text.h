// The date and the time of day as text, in the system's formats.
#pragma once

#include <string>

std::string shortDateText();  // today's date, short format
std::string timeOfDayText();  // the time of day, long format
