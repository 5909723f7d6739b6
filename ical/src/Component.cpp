#include "ical/Component.h"

namespace ical {

namespace {

// Deeper nesting than any calendar program writes; the limit keeps hostile input cheap.
const size_t kMaxNesting = 16;
// Shared by ReadDocument, when the first line begins no component, and ParseDocument, when it
// begins one other than VCALENDAR.
const char kNotICalendar[] = "not an iCalendar file: it does not start with BEGIN:VCALENDAR";

// Upper case lets ReadDocument compare names with plain ==, so END:vevent closes BEGIN:VEVENT.
std::string ComponentName(const ContentLine& line) {
    std::string name;
    for (char c : line.value) name += UpperAscii(c);
    return name;
}

// Notes a fault in the component (the first one wins) or, outside all, in the document.
class Faults {
public:
    explicit Faults(Document& document) : m_document(document) {}

    // An empty problem marks a component without a fault, so message must have text. Faults
    // outside a component are each kept, in document.problems.
    void In(Component* component, int line, const std::string& message) {
        if (!component) {
            m_document.problems.push_back({line, message});
        } else if (component->problem.empty()) {
            component->problemLine = line;
            component->problem = message;
        }
    }

private:
    Document& m_document;
};

void Earlier(const Error& fault, Error& first) {
    if (first.line == 0 || fault.line < first.line) first = fault;
}

// The first fault of the component's structure in line order, among its own and its
// components'; with its unreadable lines when withLines.
void FirstFault(const Component& component, bool withLines, Error& first) {
    if (!component.problem.empty()) Earlier({component.problemLine, component.problem}, first);
    if (withLines) {
        for (const Error& line : component.unreadableLines) Earlier(line, first);
    }
    for (const Component& child : component.children) FirstFault(child, withLines, first);
}

}  // namespace

// False is kept for text that does not open with a readable, named BEGIN; later faults are
// recorded in document and the result is still true. After a failure document may be partly
// filled.
bool ReadDocument(const std::string& text, Document& document, Error& error) {
    document = Document();
    std::vector<RawLine> raws;
    SplitLines(text, raws);
    if (raws.empty()) {
        error = {1, "not an iCalendar file: it is empty"};
        return false;
    }
    // lines, raws and lineProblems share one index, and components refer to lines by it, so an
    // unreadable line must keep its place.
    document.lines.resize(raws.size());
    std::vector<std::string> lineProblems(raws.size());
    for (size_t i = 0; i < raws.size(); ++i) {
        Error lineError;
        if (!raws[i].problem.empty()) {
            lineProblems[i] = raws[i].problem;
            document.lines[i].line = raws[i].line;
            document.lines[i].text = std::move(raws[i].text);
        } else if (!ParseContentLine(std::move(raws[i]), document.lines[i], lineError)) {
            // The line takes the text over: a large file is not held twice.
            lineProblems[i] = lineError.message;
        }
    }
    if (!raws[0].problem.empty()) {
        error = {raws[0].line, raws[0].problem};
        return false;
    }
    const bool begins = lineProblems[0].empty() && document.lines[0].Is("BEGIN");
    // Any component name will do here: a file that starts with BEGIN:VEVENT gets an implicit
    // calendar below.
    if (!begins || ComponentName(document.lines[0]).empty()) {
        error = {raws[0].line, kNotICalendar};
        return false;
    }
    Faults faults(document);

    // Components open at this point, outermost first; each one is built in place.
    std::vector<Component*> open;
    for (size_t i = 0; i < document.lines.size(); ++i) {
        const ContentLine& line = document.lines[i];
        Component* current = open.empty() ? nullptr : open.back();
        // An unreadable line is charged to the innermost open component, but apart from its
        // problem, so that HasFault does not count it.
        if (!lineProblems[i].empty()) {
            document.lines[i].unreadable = true;
            if (current) current->unreadableLines.push_back({line.line, lineProblems[i]});
            else faults.In(nullptr, line.line, lineProblems[i]);
            continue;
        }
        const bool begins = line.Is("BEGIN");
        const bool ends = line.Is("END");
        if (open.empty() && begins && !ComponentName(line).empty() && !EqualsNoCase(line.value, "VCALENDAR")) {
            // Components without their calendar, as some programs write a single event:
            // read as one calendar around them, until the next calendar begins.
            Component implicit;
            implicit.name = "VCALENDAR";
            implicit.begin = i;
            implicit.implicit = true;
            document.calendars.push_back(implicit);
            open.push_back(&document.calendars.back());
            current = open.back();
        } else if (open.empty() && !(begins && EqualsNoCase(line.value, "VCALENDAR"))) {
            faults.In(nullptr, line.line, "line after the end of the calendar: " + line.name);
            continue;
        }
        // Past this point current is null only for a BEGIN:VCALENDAR with nothing open; END and
        // property lines have an open component to belong to.
        if (begins) {
            const std::string name = ComponentName(line);
            if (name.empty()) {
                faults.In(current, line.line, "BEGIN without a component name");
                continue;
            }
            // An implicit calendar with nothing open inside it ends without a fault on the line
            // before. An earlier line opened it, so i is at least 1.
            if (name == "VCALENDAR" && open.size() == 1 && open.front()->implicit) {
                open.front()->end = i - 1;
                open.clear();
            }
            if (name == "VCALENDAR" && !open.empty()) {
                // A calendar that never ended: what is open ends here, and a new one begins.
                for (Component* unended : open) {
                    unended->end = i - 1;
                    // An implicit calendar has no BEGIN:VCALENDAR line to quote, so just the
                    // components open inside it get the fault.
                    if (unended->implicit) continue;
                    faults.In(unended, line.line,
                              "BEGIN:VCALENDAR inside another component (BEGIN:" + unended->name + " of line " +
                                  std::to_string(document.lines[unended->begin].line) + " is never ended)");
                }
                open.clear();
            }
            // The calendar counts as one level: with 16 components open, a further BEGIN is
            // refused, and the fault goes to the calendar.
            if (open.size() >= kMaxNesting) {
                faults.In(open.front(), line.line, "components nested too deeply");
                continue;
            }
            // The pointers in open stay valid although these vectors grow: calendars gets a new
            // element only when nothing is open, and children only when the siblings already in it
            // have ended.
            std::vector<Component>& siblings = open.empty() ? document.calendars : open.back()->children;
            Component component;
            component.name = name;
            component.begin = i;
            siblings.push_back(component);
            open.push_back(&siblings.back());
        } else if (ends) {
            const std::string name = ComponentName(line);
            // Searched from the innermost outwards. With VCALENDAR, VEVENT and VALARM open,
            // END:VEVENT gives match 2: VALARM at index 2 gets the fault, VEVENT at index 1 is
            // closed, and VCALENDAR stays open.
            size_t match = open.size();
            while (match > 0 && open[match - 1]->name != name) --match;
            // A stray END closes nothing; the component around it takes the fault and stays open.
            if (match == 0) {
                faults.In(current, line.line, "END:" + line.value + " does not match BEGIN:" + current->name +
                                                  " of line " + std::to_string(document.lines[current->begin].line));
                continue;
            }
            // Components inside the one that ends here were never ended.
            for (size_t k = match; k < open.size(); ++k) {
                faults.In(open[k], document.lines[open[k]->begin].line,
                          "BEGIN:" + open[k]->name + " is never ended (END:" + line.value + " on line " +
                              std::to_string(line.line) + " comes first)");
                open[k]->end = i;
            }
            open.resize(match);
            open.back()->end = i;
            open.pop_back();
        } else {
            current->properties.push_back(i);
        }
    }
    for (Component* unended : open) {
        unended->end = document.lines.size() - 1;
        if (unended->implicit) continue;  // it has no END of its own to miss
        faults.In(unended, document.lines[unended->begin].line,
                  "BEGIN:" + unended->name + " is never ended (no END:" + unended->name +
                      " before the end of the file)");
    }
    return true;
}

bool ParseDocument(const std::string& text, Document& document, Error& error) {
    if (!ReadDocument(text, document, error)) return false;
    // An implicit calendar is refused before the other faults are compared, even when one of them
    // stands on an earlier line.
    for (const Component& calendar : document.calendars) {
        if (!calendar.implicit) continue;
        const int line = document.lines[calendar.begin].line;
        // With begin 0 the text itself lacks its BEGIN:VCALENDAR; otherwise the component follows
        // a calendar that has already ended.
        error = calendar.begin == 0
                    ? Error{line, kNotICalendar}
                    : Error{line, "line after the end of the calendar: " + document.lines[calendar.begin].name};
        return false;
    }
    Error first;
    for (const Error& problem : document.problems) {
        if (first.line == 0 || problem.line < first.line) first = problem;
    }
    for (const Component& calendar : document.calendars) FirstFault(calendar, true, first);
    if (first.line == 0) return true;
    error = first;
    return false;
}

// Covers the component and everything nested in it.
bool HasFault(const Component& component, Error& fault) {
    fault = Error();
    FirstFault(component, false, fault);
    return fault.line != 0;
}

// Appends to lines without clearing it. A component's own lines come before those of its children,
// so the result need not be in line order.
void UnreadableLines(const Component& component, std::vector<Error>& lines) {
    lines.insert(lines.end(), component.unreadableLines.begin(), component.unreadableLines.end());
    for (const Component& child : component.children) UnreadableLines(child, lines);
}

// Stricter than ReadDocument: an END must match the innermost BEGIN, and one unreadable line fails
// the list. With wholeComponent the lines must be exactly one component from its BEGIN to its END;
// without it, properties may stand outside a component and an empty list passes.
bool AreBalancedLines(const std::vector<std::string>& lines, bool wholeComponent) {
    std::vector<std::string> open;
    for (size_t i = 0; i < lines.size(); ++i) {
        ContentLine line;
        Error ignored;
        if (!ParseContentLine({lines[i], 0}, line, ignored)) return false;
        // After the first line, nothing open means that the component has already ended, so a
        // further line is one too many.
        if (wholeComponent && open.empty() && i > 0) return false;
        if (line.Is("BEGIN")) {
            open.push_back(line.value);
        } else if (line.Is("END")) {
            if (open.empty() || !EqualsNoCase(line.value, open.back().c_str())) return false;
            open.pop_back();
        } else if (wholeComponent && open.empty()) {
            return false;
        }
    }
    return open.empty() && !(wholeComponent && lines.empty());
}

}  // namespace ical
