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
    // The first fault of its structure (a BEGIN or END out of place): the component
    // cannot be read. 0 and empty when there is none.
    int problemLine = 0;
    std::string problem;
    // Its own lines that are not content lines: left out, the rest can be read.
    std::vector<Error> unreadableLines;
    // A VCALENDAR around components that came without one: it begins at the first of
    // them (begin) and has no BEGIN or END line of its own.
    bool implicit = false;
};

struct Document {
    std::vector<ContentLine> lines;
    std::vector<Component> calendars;  // the VCALENDAR objects of the file, in order
    std::vector<Error> problems;       // faults outside every component
};

// The whole file: logical lines parsed and grouped into components, as far as they can be
// read. False (error) only for a file that does not start with a BEGIN line; one that
// starts with another component than VCALENDAR, and components between calendars, are
// read as one calendar around them (implicit). Every other fault is noted where it lies: a line that is
// not a content line in the component it is in (unreadableLines), a component never
// ended (it ends where the one around it ends, or at the end of the file) and an END that
// matches nothing in the component they concern (problem), lines between calendars in the
// document.
bool ReadDocument(const std::string& text, Document& document, Error& error);

// The same, all or nothing: the first fault of the file (in line order), or components
// outside a calendar, refuse it.
bool ParseDocument(const std::string& text, Document& document, Error& error);

// The first fault of the structure of the component and the components in it, in line
// order: the component cannot be read.
bool HasFault(const Component& component, Error& fault);
// The lines of the component and the components in it that are not content lines.
void UnreadableLines(const Component& component, std::vector<Error>& lines);

// Lines kept as text that are content lines with BEGIN and END balanced; when
// wholeComponent, all of them one component from its BEGIN to its END.
bool AreBalancedLines(const std::vector<std::string>& lines, bool wholeComponent);

}  // namespace ical
