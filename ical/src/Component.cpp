#include "ical/Component.h"

namespace ical {

namespace {

// Deeper nesting than any calendar program writes; the limit keeps hostile input cheap.
const size_t kMaxNesting = 16;

std::string ComponentName(const ContentLine& line) {
    std::string name;
    for (char c : line.value) name += UpperAscii(c);
    return name;
}

}  // namespace

bool ParseDocument(const std::string& text, Document& document, Error& error) {
    document = Document();
    std::vector<RawLine> raws;
    if (!UnfoldLines(text, raws, error)) return false;
    if (raws.empty()) {
        error = {1, "not an iCalendar file: it is empty"};
        return false;
    }
    document.lines.resize(raws.size());
    for (size_t i = 0; i < raws.size(); ++i) {
        if (!ParseContentLine(raws[i], document.lines[i], error)) {
            if (i == 0) error.message = "not an iCalendar file: it does not start with BEGIN:VCALENDAR";
            return false;
        }
    }

    // Components open at this point, outermost first; each one is built in place.
    std::vector<Component*> open;
    for (size_t i = 0; i < document.lines.size(); ++i) {
        const ContentLine& line = document.lines[i];
        const bool begins = line.Is("BEGIN");
        const bool ends = line.Is("END");
        if (open.empty() && !(begins && EqualsNoCase(line.value, "VCALENDAR"))) {
            error = {line.line, i == 0 ? "not an iCalendar file: it does not start with BEGIN:VCALENDAR"
                                       : "line after the end of the calendar: " + line.name};
            return false;
        }
        if (begins) {
            const std::string name = ComponentName(line);
            if (name.empty()) {
                error = {line.line, "BEGIN without a component name"};
                return false;
            }
            if (open.size() >= kMaxNesting) {
                error = {line.line, "components nested too deeply"};
                return false;
            }
            std::vector<Component>& siblings = open.empty() ? document.calendars : open.back()->children;
            if (!open.empty() && name == "VCALENDAR") {
                error = {line.line, "BEGIN:VCALENDAR inside another component"};
                return false;
            }
            Component component;
            component.name = name;
            component.begin = i;
            siblings.push_back(component);
            open.push_back(&siblings.back());
        } else if (ends) {
            const std::string name = ComponentName(line);
            Component& current = *open.back();
            bool closesOuter = false;
            for (const Component* outer : open) closesOuter = closesOuter || outer->name == name;
            if (name != current.name && closesOuter) {
                error = {document.lines[current.begin].line, "BEGIN:" + current.name + " is never ended (END:" +
                                                                 line.value + " on line " + std::to_string(line.line) +
                                                                 " comes first)"};
                return false;
            }
            if (name != current.name) {
                error = {line.line, "END:" + line.value + " does not match BEGIN:" + current.name +
                                        " of line " + std::to_string(document.lines[current.begin].line)};
                return false;
            }
            current.end = i;
            open.pop_back();
        } else {
            open.back()->properties.push_back(i);
        }
    }
    if (!open.empty()) {
        const ContentLine& begin = document.lines[open.back()->begin];
        error = {begin.line, "BEGIN:" + open.back()->name + " is never ended (no END:" +
                                 open.back()->name + " before the end of the file)"};
        return false;
    }
    return true;
}

}  // namespace ical
