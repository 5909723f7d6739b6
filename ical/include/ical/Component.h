// iCalendar components: BEGIN:name ... END:name, nested, over the content lines of a file.
#pragma once

#include "ical/ContentLine.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ical {

// BEGIN:name ... END:name. Lines are indices into Document::lines.
struct Component {
    std::string name;  // upper case
    size_t begin = 0;  // index of the BEGIN line
    size_t end = 0;    // index of the END line
    std::vector<size_t> properties;  // the component's own property lines, in order
    std::vector<Component> children;
};

struct Document {
    std::vector<ContentLine> lines;
    std::vector<Component> calendars;  // the VCALENDAR objects of the file, in order
};

// The whole file: logical lines parsed and grouped into components. Refuses a file that
// does not start with BEGIN:VCALENDAR, has unbalanced BEGIN/END, a property outside a
// calendar or a line that is not a content line.
bool ParseDocument(const std::string& text, Document& document, Error& error);

}  // namespace ical
