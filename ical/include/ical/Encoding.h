// The bytes of a calendar file as the UTF-8 text the reader works on.
#pragma once

#include <string>

namespace ical {

// UTF-8 (with or without its byte order mark) stays as it is; UTF-16 with a byte order
// mark, either byte order, is converted; any other text that is not valid UTF-8 is read
// as Windows-1252, as the programs that write such files mean it. assumed names what was
// read when it was not UTF-8 ("UTF-16", "Windows-1252"), and is empty otherwise.
// The bytes are taken over: a large file is not held twice.
std::string DecodeCalendarText(std::string bytes, std::string& assumed);

}  // namespace ical
