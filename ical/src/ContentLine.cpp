#include "ical/ContentLine.h"

#include <cstring>

namespace ical {

namespace {

// Counted in bytes, without the CRLF.
const size_t kFoldOctets = 75;

// Letters, digits and "-"; also "_", which some programs put in their X- names.
bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the UTF-8 sequence starting at text[i], or 0 when it is not well formed
// (overlong forms, surrogates and values above U+10FFFF included).
size_t Utf8SequenceLength(const std::string& text, size_t i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) return 1;
    size_t length;
    unsigned long code;
    // The leads C0 and C1 could begin only overlong forms, so they are refused here; overlong
    // forms of three and four bytes show in the finished code, as E0 80 80 gives 0, below 0x800.
    if (lead >= 0xC2 && lead <= 0xDF) { length = 2; code = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; code = lead & 0x0F; }
    else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; code = lead & 0x07; }
    else return 0;
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        if (!IsContinuationByte(c)) return 0;
        code = (code << 6) | (c & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000)) return 0;
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Checks one logical line: well-formed UTF-8, no control characters but tab.
bool CheckLineText(const std::string& text, int line, Error& error) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {  // printable ASCII, most of every calendar
            ++i;
            continue;
        }
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            error = {line, "control character in the line"};
            return false;
        }
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            error = {line, "the text is not valid UTF-8"};
            return false;
        }
        i += length;
    }
    return true;
}

// One parameter value from pos into value (null: only read past it).
bool ParseParamValue(const std::string& text, size_t& pos, std::string* value) {
    if (value) value->clear();
    if (pos < text.size() && text[pos] == '"') {
        const size_t close = text.find('"', pos + 1);
        if (close == std::string::npos) return false;
        if (value) value->assign(text, pos + 1, close - pos - 1);
        pos = close + 1;
        return true;
    }
    size_t run = pos;  // the start of what is taken as it stands
    while (pos < text.size() && text[pos] != ';' && text[pos] != ':' && text[pos] != ',') {
        if (text[pos] == '"') return false;
        // "\;" and "\,", which some programs write inside a value, are its text.
        if (text[pos] == '\\' && pos + 1 < text.size() && (text[pos + 1] == ';' || text[pos + 1] == ',')) {
            if (value) value->append(text, run, pos - run);
            run = ++pos;
        }
        ++pos;
    }
    if (value) value->append(text, run, pos - run);
    return true;
}

// The start of a line, short enough for a message.
std::string Excerpt(const std::string& text) {
    const size_t kMax = 40;
    if (text.size() <= kMax) return text;
    // Moves back to the start of a character: when one takes bytes 39 to 41, the cut goes from 40
    // to 39 and leaves it out whole.
    size_t cut = kMax;
    while (cut > 0 && IsContinuationByte(static_cast<unsigned char>(text[cut]))) --cut;
    return text.substr(0, cut) + "...";
}

// These characters end an unquoted value in ParseParamValue, so a value that has one must be
// quoted to be read back whole.
bool NeedsQuotes(const std::string& value) {
    return value.find_first_of(":;,") != std::string::npos;
}

}  // namespace

bool ContainsNoCase(const std::string& text, const char* upperPart) {
    const size_t length = std::strlen(upperPart);
    if (length == 0) return true;
    if (length > text.size()) return false;
    // A character that is no letter has one case: memchr finds it, quicker than a look
    // at every character ("-" of "RECURRENCE-ID" in a long source).
    size_t anchor = 0;
    while (anchor < length && upperPart[anchor] >= 'A' && upperPart[anchor] <= 'Z') ++anchor;
    const char* data = text.data();
    const char* last = data + text.size() - length;  // where the last match could start
    if (anchor == length) {
        const char first = upperPart[0];
        const char lowerFirst = static_cast<char>(first - 'A' + 'a');
        for (const char* at = data; at <= last; ++at) {
            if (*at != first && *at != lowerFirst) continue;
            size_t i = 1;
            while (i < length && UpperAscii(at[i]) == upperPart[i]) ++i;
            if (i == length) return true;
        }
        return false;
    }
    for (const char* found = data + anchor; found <= last + anchor; ++found) {
        found = static_cast<const char*>(
            std::memchr(found, upperPart[anchor], static_cast<size_t>(last + anchor - found) + 1));
        if (!found) return false;
        const char* at = found - anchor;
        size_t i = 0;
        while (i < length && UpperAscii(at[i]) == upperPart[i]) ++i;
        if (i == length) return true;
    }
    return false;
}

bool IsNamedOneOf(const std::string& text, std::initializer_list<const char*> upperNames) {
    for (const char* name : upperNames) {
        size_t i = 0;
        while (name[i] && i < text.size() && UpperAscii(text[i]) == name[i]) ++i;
        if (!name[i] && i < text.size() && (text[i] == ':' || text[i] == ';')) return true;
    }
    return false;
}

bool IsValidLineText(const std::string& text) {
    Error ignored;
    return CheckLineText(text, 0, ignored);
}

// The first parameter of that name wins. The pointer leads into params and holds only while params
// is unchanged.
const Parameter* ContentLine::Param(const char* upperName) const {
    for (const Parameter& p : params) {
        if (EqualsNoCase(p.name, upperName)) return &p;
    }
    return nullptr;
}

// Gives the first of several values; a missing parameter and an empty value look the same.
std::string ContentLine::ParamValue(const char* upperName) const {
    const Parameter* p = Param(upperName);
    return (p && !p->values.empty()) ? p->values.front() : std::string();
}

// lines is filled even on failure, with the problems left on their lines.
bool UnfoldLines(const std::string& text, std::vector<RawLine>& lines, Error& error) {
    SplitLines(text, lines);
    for (const RawLine& raw : lines) {
        if (!raw.problem.empty()) {
            error = {raw.line, raw.problem};
            return false;
        }
    }
    return true;
}

void SplitLines(const std::string& text, std::vector<RawLine>& lines) {
    lines.clear();
    LineSplitter splitter(text);
    RawLine raw;
    while (splitter.Next(raw)) lines.push_back(std::move(raw));
}

LineSplitter::LineSplitter(const std::string& text, size_t offset, int linesBefore)
    : m_text(text), m_pos(offset), m_physical(linesBefore), m_first(offset == 0) {
    if (offset == 0 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) m_pos = 3;
}

size_t LineSplitter::PieceEnd(size_t pos, bool& plain) const {
    const char* begin = m_text.data() + pos;
    const char* end = m_text.data() + m_text.size();
    for (const char* c = begin; c != end; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        // Printable ASCII, most of every calendar, passes with two comparisons.
        if (byte >= 0x20 && byte < 0x7F) continue;
        if (byte == '\r' || byte == '\n') return pos + static_cast<size_t>(c - begin);
        if (byte != '\t') plain = false;  // checked as a whole once the line is complete
    }
    return m_text.size();
}

size_t LineSplitter::AfterBreak(size_t lineEnd) const {
    if (lineEnd >= m_text.size()) return lineEnd;
    return lineEnd + ((m_text[lineEnd] == '\r' && lineEnd + 1 < m_text.size() && m_text[lineEnd + 1] == '\n') ? 2 : 1);
}

bool LineSplitter::Next(RawLine& raw) {
    raw.text.clear();
    raw.problem.clear();
    // Empty lines are skipped; the first piece with text begins the logical line.
    while (m_pos < m_text.size()) {
        bool plain = true;
        const size_t lineEnd = PieceEnd(m_pos, plain);
        const size_t begin = m_pos;
        ++m_physical;
        m_pos = AfterBreak(lineEnd);
        if (lineEnd == begin) continue;
        raw.line = m_physical;
        raw.text.assign(m_text, begin, lineEnd - begin);
        if (m_first && (raw.text[0] == ' ' || raw.text[0] == '\t'))
            raw.problem = "a continuation line with no line before it";
        m_first = false;
        AppendContinuations(raw, plain);
        if (raw.problem.empty() && !plain) {
            Error error;
            if (!CheckLineText(raw.text, raw.line, error)) raw.problem = error.message;
        }
        return true;
    }
    return false;
}

// The pieces after the line that start with a space or tab continue it; empty lines
// between them are skipped. Only a piece that continues the line is read to its end.
void LineSplitter::AppendContinuations(RawLine& raw, bool& plain) {
    while (m_pos < m_text.size()) {
        size_t pos = m_pos;
        int physical = m_physical;
        while (pos < m_text.size() && (m_text[pos] == '\r' || m_text[pos] == '\n')) {
            ++physical;
            pos = AfterBreak(pos);
        }
        if (pos >= m_text.size() || (m_text[pos] != ' ' && m_text[pos] != '\t')) return;
        const size_t lineEnd = PieceEnd(pos, plain);
        raw.text.append(m_text, pos + 1, lineEnd - pos - 1);
        m_physical = physical + 1;
        m_pos = AfterBreak(lineEnd);
    }
}

namespace {

// The parts of text into parsed; with parsed null, only whether it has them (error then
// stays as it is). count: the parameters of parsed that are the line's.
bool SplitParts(const std::string& text, int line, ContentLine* parsed, Error& error, size_t& count) {
    size_t pos = 0;
    while (pos < text.size() && IsNameChar(text[pos])) ++pos;
    const size_t nameEnd = pos;
    const auto name = [&text, nameEnd] { return text.substr(0, nameEnd); };
    if (text.find(':') == std::string::npos) {
        if (parsed) error = {line, "\"" + Excerpt(text) + "\" is not a property: it has no colon"};
        return false;
    }
    if (nameEnd == 0 || (text[pos] != ';' && text[pos] != ':')) {
        if (parsed) error = {line, "\"" + Excerpt(text) + "\" does not start with a property name"};
        return false;
    }
    if (parsed) parsed->name.assign(text, 0, nameEnd);
    while (text[pos] == ';') {
        ++pos;
        const size_t nameStart = pos;
        while (pos < text.size() && IsNameChar(text[pos])) ++pos;
        const size_t paramNameEnd = pos;
        const auto paramName = [&text, nameStart, pos] { return text.substr(nameStart, pos - nameStart); };
        if (pos == nameStart || pos >= text.size() || text[pos] != '=') {
            if (parsed) error = {line, "bad parameter in property " + name()};
            return false;
        }
        // The parameters of the line before keep their room for this one's.
        Parameter* param = nullptr;
        if (parsed) {
            if (count == parsed->params.size()) parsed->params.emplace_back();
            param = &parsed->params[count];
        }
        size_t values = 0;
        do {
            ++pos;
            std::string* value = nullptr;
            if (param) {
                if (values == param->values.size()) param->values.emplace_back();
                value = &param->values[values];
            }
            ++values;
            if (!ParseParamValue(text, pos, value)) {
                if (parsed) error = {line, "bad value of parameter " + paramName() + " in property " + name()};
                return false;
            }
        } while (pos < text.size() && text[pos] == ',');
        if (pos >= text.size()) {
            if (parsed) error = {line, "property " + name() + " without a colon"};
            return false;
        }
        if (text[pos] != ';' && text[pos] != ':') {
            if (parsed) error = {line, "bad value of parameter " + paramName() + " in property " + name()};
            return false;
        }
        if (!param) continue;
        param->values.resize(values);
        param->name.assign(text, nameStart, paramNameEnd - nameStart);
        param->text.assign(text, nameStart, pos - nameStart);
        ++count;
    }
    if (parsed) parsed->value.assign(text, pos + 1, std::string::npos);
    return true;
}

bool SplitContentLine(const std::string& text, int line, ContentLine* parsed, Error& error) {
    size_t count = 0;
    const bool split = SplitParts(text, line, parsed, error, count);
    if (parsed) parsed->params.resize(count);
    return split;
}

// Empties a line for the next without letting go of its room (its parameters are
// reused by the split).
void Reset(ContentLine& parsed, int line) {
    parsed.line = line;
    parsed.name.clear();
    parsed.value.clear();
    parsed.unreadable = false;
}

}  // namespace

bool ParseContentLine(const RawLine& raw, ContentLine& parsed, Error& error) {
    Reset(parsed, raw.line);
    parsed.text = raw.text;
    return SplitContentLine(parsed.text, parsed.line, &parsed, error);
}

bool ParseContentLine(RawLine&& raw, ContentLine& parsed, Error& error) {
    Reset(parsed, raw.line);
    parsed.text.swap(raw.text);  // the raw line keeps the room of the one before
    return SplitContentLine(parsed.text, parsed.line, &parsed, error);
}

bool IsContentLine(const std::string& text) {
    Error ignored;
    return SplitContentLine(text, 0, nullptr, ignored);
}

std::string FormatContentLine(const std::string& name, const std::vector<Parameter>& params,
                              const std::string& value) {
    std::string text = name;
    for (const Parameter& p : params) {
        text += ';';
        // The kept spelling wins over name and values: a caller that changes values must clear
        // text for the change to be written.
        if (!p.text.empty()) {
            text += p.text;
            continue;
        }
        text += p.name;
        text += '=';
        for (size_t i = 0; i < p.values.size(); ++i) {
            if (i > 0) text += ',';
            if (NeedsQuotes(p.values[i])) text += '"' + p.values[i] + '"';
            else text += p.values[i];
        }
    }
    text += ':';
    text += value;
    return text;
}

// Gives at least one part, and empty parts are kept: "a,,b" gives "a", "" and "b", and an empty
// value gives one empty part. Quotes and backslashes have no meaning here.
std::vector<std::string> SplitValue(const std::string& value, char separator) {
    std::vector<std::string> parts;
    size_t pos = 0;
    while (true) {
        const size_t next = value.find(separator, pos);
        parts.push_back(value.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
        if (next == std::string::npos) return parts;
        pos = next + 1;
    }
}

void AppendFoldedLine(std::string& out, const std::string& line) {
    size_t pos = 0;
    size_t room = kFoldOctets;
    // A line of exactly 75 bytes is not folded. One of 160 ASCII bytes is written in pieces of 75,
    // 74 and 11.
    while (line.size() - pos > room) {
        // More than room bytes remain, so line[cut] exists. In well-formed UTF-8 the cut moves
        // back at most three bytes to reach the start of a character.
        size_t cut = pos + room;
        while (cut > pos && IsContinuationByte(static_cast<unsigned char>(line[cut]))) --cut;
        out.append(line, pos, cut - pos);
        out += "\r\n ";
        pos = cut;
        room = kFoldOctets - 1;  // the leading space counts
    }
    out.append(line, pos, std::string::npos);
    out += "\r\n";
}

}  // namespace ical
