#include "ical/Component.h"

namespace ical {

namespace {

// Deeper nesting than any calendar program writes; the limit keeps hostile input cheap.
const size_t kMaxNesting = 16;
// Shared by ReadDocument, when the first line begins no component, and ParseDocument, when it
// begins one other than VCALENDAR.
const char kNotICalendar[] = "not an iCalendar file: it does not start with BEGIN:VCALENDAR";

std::string ComponentName(const ContentLine& line) {
    std::string name = line.value;
    for (char& c : name) c = UpperAscii(c);
    return name;
}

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

// Builds the components from the lines, one line at a time, each component in place; a
// fault of the structure is noted where it lies and the reading goes on. Each component
// of a calendar is handed to the reader once it ends, and each calendar, and then let go.
class ComponentBuilder {
public:
    explicit ComponentBuilder(StructureReader& reader) : m_reader(reader) {}

    void Take(size_t i, const ContentLine& line, const std::string& lineProblem, const TextPosition& at) {
        m_last = i;
        Component* current = m_open.empty() ? nullptr : m_open.back();
        if (!lineProblem.empty()) {
            if (current && current->unreadableLines.size() >= kMaxListedLines) ++current->moreUnreadableLines;
            else if (current) current->unreadableLines.push_back({line.line, lineProblem});
            else m_reader.Problem({line.line, lineProblem});
            return;
        }
        const bool begins = line.Is("BEGIN");
        if (m_open.empty() && begins && !line.value.empty() && !EqualsNoCase(line.value, "VCALENDAR")) {
            BeginImplicitCalendar(i, line, at);
        } else if (m_open.empty() && !(begins && EqualsNoCase(line.value, "VCALENDAR"))) {
            m_reader.Problem({line.line, "line after the end of the calendar: " + line.name});
            return;
        }
        if (begins) Begin(i, line, at);
        else if (line.Is("END")) End(i, line);
        else if (m_open.size() == 1 ? m_keepingCalendar : m_keeping) m_open.back()->properties.push_back(i);
    }

    size_t Depth() const { return m_open.size(); }

    // What is still open at the end of the text ends there.
    void Finish() {
        for (Component* unended : m_open) {
            unended->end = m_last;
            if (unended->implicit) continue;  // it has no END of its own to miss
            In(unended, unended->line,
               "BEGIN:" + unended->name + " is never ended (no END:" + unended->name + " before the end of the file)");
        }
        CloseFrom(0);
    }

private:
    // Notes a fault in the component (the first one wins) or, outside all, for the reader.
    void In(Component* component, int line, const std::string& message) {
        if (!component) {
            m_reader.Problem({line, message});
        } else if (component->problem.empty()) {
            component->problemLine = line;
            component->problem = message;
        }
    }

    // The open components from depth on are closed: a component of a calendar goes to the
    // reader and out of the tree, and so does a calendar.
    void CloseFrom(size_t depth) {
        while (m_open.size() > depth) {
            Component* closing = m_open.back();
            m_open.pop_back();
            if (m_open.size() == 1) {
                m_reader.ComponentEnded(*m_open.front(), *closing);
                m_open.front()->children.pop_back();
                m_keeping = false;
            } else if (m_open.empty()) {
                m_reader.CalendarEnded(*closing);
                m_calendar = Component();
            }
        }
    }

    void Open(Component component, const TextPosition& at) {
        if (m_open.empty()) {
            m_calendar = std::move(component);
            m_open.push_back(&m_calendar);
            m_keepingCalendar = m_reader.KeepsProperties(m_calendar);
            m_reader.CalendarBegins(m_calendar, at);
            return;
        }
        // Only the innermost open component gets children: the pointers to those around it
        // stay valid.
        std::vector<Component>& siblings = m_open.back()->children;
        siblings.push_back(std::move(component));
        m_open.push_back(&siblings.back());
        if (m_open.size() == 2) m_keeping = m_reader.KeepsProperties(siblings.back());
    }

    // Components without their calendar, as some programs write a single event: read as
    // one calendar around them, until the next calendar begins.
    void BeginImplicitCalendar(size_t i, const ContentLine& line, const TextPosition& at) {
        Component implicit;
        implicit.name = "VCALENDAR";
        implicit.line = line.line;
        implicit.begin = i;
        implicit.implicit = true;
        Open(std::move(implicit), at);
    }

    void Begin(size_t i, const ContentLine& line, const TextPosition& at) {
        const std::string name = ComponentName(line);
        if (name.empty()) {
            In(m_open.back(), line.line, "BEGIN without a component name");
            return;
        }
        if (name == "VCALENDAR" && m_open.size() == 1 && m_open.front()->implicit) {
            m_open.front()->end = i - 1;
            CloseFrom(0);
        }
        if (name == "VCALENDAR" && !m_open.empty()) {
            // A calendar that never ended: what is open ends here, and a new one begins.
            for (Component* unended : m_open) {
                unended->end = i - 1;
                if (unended->implicit) continue;
                In(unended, line.line,
                   "BEGIN:VCALENDAR inside another component (BEGIN:" + unended->name + " of line " +
                       std::to_string(unended->line) + " is never ended)");
            }
            CloseFrom(0);
        }
        if (m_reader.Done()) return;
        if (m_open.size() >= kMaxNesting) {
            In(m_open.front(), line.line, "components nested too deeply");
            return;
        }
        Component component;
        component.name = name;
        component.line = line.line;
        component.begin = i;
        Open(std::move(component), at);
    }

    void End(size_t i, const ContentLine& line) {
        const std::string name = ComponentName(line);
        Component* current = m_open.back();
        size_t match = m_open.size();
        while (match > 0 && m_open[match - 1]->name != name) --match;
        if (match == 0) {
            In(current, line.line,
               "END:" + line.value + " does not match BEGIN:" + current->name + " of line " +
                   std::to_string(current->line));
            return;
        }
        // Components inside the one that ends here were never ended.
        for (size_t k = match; k < m_open.size(); ++k) {
            In(m_open[k], m_open[k]->line,
               "BEGIN:" + m_open[k]->name + " is never ended (END:" + line.value + " on line " +
                   std::to_string(line.line) + " comes first)");
            m_open[k]->end = i;
        }
        m_open[match - 1]->end = i;
        CloseFrom(match - 1);
    }

    StructureReader& m_reader;
    Component m_calendar;            // the calendar being read
    std::vector<Component*> m_open;  // components open at this point, outermost first
    bool m_keepingCalendar = false;  // the calendar's properties are listed
    bool m_keeping = false;          // and those of the open component of the calendar
    size_t m_last = 0;               // index of the last line taken
};

// Reads the lines of the text one at a time into the builder, telling the reader of
// each first.
bool ReadLinesInto(const std::string& text, StructureReader& reader, Error& error, size_t offset, int linesBefore) {
    LineSplitter splitter(text, offset, linesBefore);
    ComponentBuilder builder(reader);
    RawLine raw;
    ContentLine line;
    std::string problem;
    TextPosition at{splitter.Offset(), splitter.LinesBefore()};
    size_t index = 0;
    for (; !reader.Done() && splitter.Next(raw); ++index) {
        problem.clear();
        const bool broken = !raw.problem.empty();
        Error lineError;
        if (broken) {
            problem = raw.problem;
            line = ContentLine();
            line.line = raw.line;
            line.text = std::move(raw.text);
        } else if (!ParseContentLine(std::move(raw), line, lineError)) {
            problem = lineError.message;
        }
        line.unreadable = !problem.empty();
        if (index == 0 && offset == 0) {
            if (broken) {
                error = {line.line, problem};
                return false;
            }
            if (!problem.empty() || !line.Is("BEGIN") || line.value.empty()) {
                error = {line.line, kNotICalendar};
                return false;
            }
        }
        reader.Line(index, line, problem, builder.Depth());
        builder.Take(index, line, problem, at);
        at = {splitter.Offset(), splitter.LinesBefore()};
    }
    if (index == 0 && offset == 0) {
        error = {1, "not an iCalendar file: it is empty"};
        return false;
    }
    if (!reader.Done()) builder.Finish();
    return true;
}

// The reader that keeps everything: the whole document.
class DocumentReader : public StructureReader {
public:
    explicit DocumentReader(Document& document) : m_document(document) {}

    void CalendarBegins(const Component&, const TextPosition&) override {}
    void Line(size_t, const ContentLine& line, const std::string&, size_t) override {
        m_document.lines.push_back(line);
    }
    bool KeepsProperties(const Component&) override { return true; }
    void ComponentEnded(const Component&, Component& component) override { m_children.push_back(std::move(component)); }
    void CalendarEnded(Component& calendar) override {
        calendar.children = std::move(m_children);
        m_children.clear();
        m_document.calendars.push_back(std::move(calendar));
    }
    void Problem(const Error& problem) override { m_document.problems.push_back(problem); }

private:
    Document& m_document;
    std::vector<Component> m_children;  // of the calendar being read
};

}  // namespace

bool ReadStructure(const std::string& text, StructureReader& reader, Error& error, size_t offset, int linesBefore) {
    return ReadLinesInto(text, reader, error, offset, linesBefore);
}

bool ReadDocument(const std::string& text, Document& document, Error& error) {
    document = Document();
    DocumentReader reader(document);
    return ReadStructure(text, reader, error);
}

bool ParseDocument(const std::string& text, Document& document, Error& error) {
    if (!ReadDocument(text, document, error)) return false;
    for (const Component& calendar : document.calendars) {
        if (!calendar.implicit) continue;
        error = calendar.begin == 0
                    ? Error{calendar.line, kNotICalendar}
                    : Error{calendar.line, "line after the end of the calendar: " + document.lines[calendar.begin].name};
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

bool HasFault(const Component& component, Error& fault, bool withUnreadableLines) {
    fault = Error();
    FirstFault(component, withUnreadableLines, fault);
    return fault.line != 0;
}

size_t UnreadableLines(const Component& component, std::vector<Error>& lines) {
    lines.insert(lines.end(), component.unreadableLines.begin(), component.unreadableLines.end());
    size_t more = component.moreUnreadableLines;
    for (const Component& child : component.children) more += UnreadableLines(child, lines);
    return more;
}

bool AreBalancedLines(const std::vector<std::string>& lines, bool wholeComponent) {
    std::vector<std::string> open;
    ContentLine line;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!IsNamedOneOf(lines[i], {"BEGIN", "END"})) {  // only those need their parts
            if (!IsContentLine(lines[i])) return false;
            if (wholeComponent && open.empty()) return false;
            continue;
        }
        Error ignored;
        if (!ParseContentLine(RawLine{lines[i], 0}, line, ignored)) return false;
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
