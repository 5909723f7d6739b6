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
    int line = 0;      // physical line of the BEGIN line
    size_t begin = 0;  // index of the BEGIN line
    size_t end = 0;    // index of the END line
    std::vector<size_t> properties;  // the component's own property lines, in order
    std::vector<Component> children;
    // The first fault of its structure (a BEGIN or END out of place): the component
    // cannot be read. 0 and empty when there is none.
    int problemLine = 0;
    std::string problem;
    // Its own lines that are not content lines: left out, the rest can be read. The first
    // kMaxListedLines are listed, the others counted.
    std::vector<Error> unreadableLines;
    size_t moreUnreadableLines = 0;
    // A VCALENDAR around components that came without one: it begins at the first of
    // them (begin) and has no BEGIN or END line of its own.
    bool implicit = false;
};

// Lines of one kind of fault listed one by one, at most: a file of millions of broken
// lines is told of by their number.
const size_t kMaxListedLines = 100;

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

// What a reading of a file's structure tells, as it goes: each line, each component of
// a calendar once it is complete, each calendar once it ends. Lines are numbered from 0
// in the order they are read; a reader that keeps what it needs keeps nothing else.
// Where a reading of a text can start: ReadStructure's offset and linesBefore.
struct TextPosition {
    size_t offset = 0;
    int linesBefore = 0;
};

class StructureReader {
public:
    virtual ~StructureReader() = default;
    // A calendar begins with the line at that position: a reading from there reads it again.
    virtual void CalendarBegins(const Component& calendar, const TextPosition& at) = 0;
    // A line before the structure takes it, inside depth components (0: outside every
    // calendar, 1: a calendar's own); problem, when not empty, is why it is no content
    // line (line then has only its number and text).
    virtual void Line(size_t index, const ContentLine& line, const std::string& problem, size_t depth) = 0;
    // A calendar or a component of a calendar begins: true to have its properties (and
    // those of the components in it) listed (Component::properties).
    virtual bool KeepsProperties(const Component& component) = 0;
    // A component of a calendar is complete, with every fault of its structure.
    virtual void ComponentEnded(const Component& calendar, Component& component) = 0;
    // A calendar is complete: its own properties, faults and lines left out.
    virtual void CalendarEnded(Component& calendar) = 0;
    // A fault outside every component.
    virtual void Problem(const Error& problem) = 0;
    // True to stop reading (once the calendar it asked for has ended, say).
    virtual bool Done() const { return false; }
};

// Reads the structure of the text from offset (with linesBefore physical lines before it)
// as ReadDocument does, telling reader. The components are not kept in a tree: each
// calendar's components are gone once ComponentEnded returns. False (error) only for a
// text that does not start with a BEGIN line, when the reading starts at the beginning.
bool ReadStructure(const std::string& text, StructureReader& reader, Error& error, size_t offset = 0,
                   int linesBefore = 0);
// The first fault of the structure of the component and the components in it, in line
// order: the component cannot be read. With its lines that are no content lines when
// withUnreadableLines.
bool HasFault(const Component& component, Error& fault, bool withUnreadableLines = false);
// The lines of the component and the components in it that are not content lines.
// Returns how many more there are than those listed.
size_t UnreadableLines(const Component& component, std::vector<Error>& lines);

// Lines kept as text that are content lines with BEGIN and END balanced; when
// wholeComponent, all of them one component from its BEGIN to its END.
bool AreBalancedLines(const std::vector<std::string>& lines, bool wholeComponent);

}  // namespace ical
