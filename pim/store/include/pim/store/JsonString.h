// A text written as a JSON string, as the JSON library writes it, without building a value
// for it: for the store's writer and for the readers of iCalendar that build the JSON of
// what the store keeps as text.
#pragma once

#include <string>
#include <string_view>

namespace pim {

// The text (UTF-8) as a JSON string: quotes, backslashes and control characters escaped,
// the rest as it is.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace pim
