// iCalendar TEXT values (SUMMARY, LOCATION ...) and their escaping.
#pragma once

#include <string>

namespace ical {

// TEXT values: backslash, semicolon, comma and newline escaped. CRLF, LF and CR are each
// one newline; an unknown escape is kept as written.
std::string EscapeText(const std::string& text);
std::string UnescapeText(const std::string& value);

}  // namespace ical
