#include "ical/Component.h"

namespace ical {

namespace {

// Deeper nesting than any calendar program writes; the limit keeps hostile input cheap.
const size_t kMaxNesting = 16;
const char kNotICalendar[] = "not an iCalendar file: it does not start with BEGIN:VCALENDAR";

std::string ComponentName(const ContentLine& line) {
    std::string name;
    for (char c : line.value) name += UpperAscii(c);
    return name;
}

// Notes a fault in the component (the first one wins) or, outside all, in the document.
class Faults {
public:
    explicit Faults(Document& document) : m_document(document) {}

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

// Splits and parses the lines into the document, each line's problem (empty when it was
// read) into lineProblems; false with error when the text cannot be a calendar at all.
bool ReadLines(const std::string& text, Document& document, std::vector<std::string>& lineProblems, Error& error) {
    std::vector<RawLine> raws;
    SplitLines(text, raws);
    if (raws.empty()) {
        error = {1, "not an iCalendar file: it is empty"};
        return false;
    }
    document.lines.resize(raws.size());
    lineProblems.assign(raws.size(), std::string());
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
    if (!begins || ComponentName(document.lines[0]).empty()) {
        error = {raws[0].line, kNotICalendar};
        return false;
    }
    return true;
}

// Builds the document's components from its lines, one line at a time, each component in
// place; a fault of the structure is noted where it lies and the reading goes on.
class ComponentBuilder {
public:
    explicit ComponentBuilder(Document& document) : m_document(document), m_faults(document) {}

    void Take(size_t i, const std::string& lineProblem) {
        const ContentLine& line = m_document.lines[i];
        Component* current = m_open.empty() ? nullptr : m_open.back();
        if (!lineProblem.empty()) {
            m_document.lines[i].unreadable = true;
            if (current) current->unreadableLines.push_back({line.line, lineProblem});
            else m_faults.In(nullptr, line.line, lineProblem);
            return;
        }
        const bool begins = line.Is("BEGIN");
        if (m_open.empty() && begins && !ComponentName(line).empty() && !EqualsNoCase(line.value, "VCALENDAR")) {
            BeginImplicitCalendar(i);
        } else if (m_open.empty() && !(begins && EqualsNoCase(line.value, "VCALENDAR"))) {
            m_faults.In(nullptr, line.line, "line after the end of the calendar: " + line.name);
            return;
        }
        if (begins) Begin(i);
        else if (line.Is("END")) End(i);
        else m_open.back()->properties.push_back(i);
    }

    // What is still m_open at the end of the file ends there.
    void Finish() {
        for (Component* unended : m_open) {
            unended->end = m_document.lines.size() - 1;
            if (unended->implicit) continue;  // it has no END of its own to miss
            m_faults.In(unended, m_document.lines[unended->begin].line,
                        "BEGIN:" + unended->name + " is never ended (no END:" + unended->name +
                            " before the end of the file)");
        }
        m_open.clear();
    }

private:
    // Components without their calendar, as some programs write a single event: read as
    // one calendar around them, until the next calendar begins.
    void BeginImplicitCalendar(size_t i) {
        Component implicit;
        implicit.name = "VCALENDAR";
        implicit.begin = i;
        implicit.implicit = true;
        m_document.calendars.push_back(implicit);
        m_open.push_back(&m_document.calendars.back());
    }

    void Begin(size_t i) {
        const ContentLine& line = m_document.lines[i];
        const std::string name = ComponentName(line);
        if (name.empty()) {
            m_faults.In(m_open.back(), line.line, "BEGIN without a component name");
            return;
        }
        if (name == "VCALENDAR" && m_open.size() == 1 && m_open.front()->implicit) {
            m_open.front()->end = i - 1;
            m_open.clear();
        }
        if (name == "VCALENDAR" && !m_open.empty()) {
            // A calendar that never ended: what is m_open ends here, and a new one begins.
            for (Component* unended : m_open) {
                unended->end = i - 1;
                if (unended->implicit) continue;
                m_faults.In(unended, line.line,
                            "BEGIN:VCALENDAR inside another component (BEGIN:" + unended->name + " of line " +
                                std::to_string(m_document.lines[unended->begin].line) + " is never ended)");
            }
            m_open.clear();
        }
        if (m_open.size() >= kMaxNesting) {
            m_faults.In(m_open.front(), line.line, "components nested too deeply");
            return;
        }
        // Only the innermost m_open component gets children: the pointers to those around
        // it stay valid.
        std::vector<Component>& siblings = m_open.empty() ? m_document.calendars : m_open.back()->children;
        Component component;
        component.name = name;
        component.begin = i;
        siblings.push_back(component);
        m_open.push_back(&siblings.back());
    }

    void End(size_t i) {
        const ContentLine& line = m_document.lines[i];
        const std::string name = ComponentName(line);
        Component* current = m_open.back();
        size_t match = m_open.size();
        while (match > 0 && m_open[match - 1]->name != name) --match;
        if (match == 0) {
            m_faults.In(current, line.line, "END:" + line.value + " does not match BEGIN:" + current->name +
                                                " of line " + std::to_string(m_document.lines[current->begin].line));
            return;
        }
        // Components inside the one that ends here were never ended.
        for (size_t k = match; k < m_open.size(); ++k) {
            m_faults.In(m_open[k], m_document.lines[m_open[k]->begin].line,
                        "BEGIN:" + m_open[k]->name + " is never ended (END:" + line.value + " on line " +
                            std::to_string(line.line) + " comes first)");
            m_open[k]->end = i;
        }
        m_open.resize(match);
        m_open.back()->end = i;
        m_open.pop_back();
    }

    Document& m_document;
    Faults m_faults;
    std::vector<Component*> m_open;  // components m_open at this point, outermost first
};

}  // namespace

bool ReadDocument(const std::string& text, Document& document, Error& error) {
    document = Document();
    std::vector<std::string> lineProblems;
    if (!ReadLines(text, document, lineProblems, error)) return false;
    ComponentBuilder builder(document);
    for (size_t i = 0; i < document.lines.size(); ++i) builder.Take(i, lineProblems[i]);
    builder.Finish();
    return true;
}

bool ParseDocument(const std::string& text, Document& document, Error& error) {
    if (!ReadDocument(text, document, error)) return false;
    for (const Component& calendar : document.calendars) {
        if (!calendar.implicit) continue;
        const int line = document.lines[calendar.begin].line;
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

bool HasFault(const Component& component, Error& fault) {
    fault = Error();
    FirstFault(component, false, fault);
    return fault.line != 0;
}

void UnreadableLines(const Component& component, std::vector<Error>& lines) {
    lines.insert(lines.end(), component.unreadableLines.begin(), component.unreadableLines.end());
    for (const Component& child : component.children) UnreadableLines(child, lines);
}

bool AreBalancedLines(const std::vector<std::string>& lines, bool wholeComponent) {
    std::vector<std::string> open;
    for (size_t i = 0; i < lines.size(); ++i) {
        ContentLine line;
        Error ignored;
        if (!ParseContentLine({lines[i], 0}, line, ignored)) return false;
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
