// JSON text written directly, for the store's members that import and export build: a
// large calendar's lines never stand in memory as JSON values.
#pragma once

#include "pim/store/JsonString.h"

#include <string>
#include <vector>

namespace ical {

// The text (UTF-8) as a JSON string, written as the store writes its own.
using pim::AppendJsonString;
// A number as the library writes it: the shortest text that reads back as the same
// double (null for one that is not finite); a whole number as its digits.
void AppendJsonNumber(std::string& out, double value);
void AppendJsonNumber(std::string& out, long long value);
// Texts as a JSON list of strings.
void AppendJsonStrings(std::string& out, const std::vector<std::string>& texts);

}  // namespace ical
