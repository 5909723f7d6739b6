// iCalendar (RFC 5545) content lines: the physical lines of a file unfolded into logical
// ones, each split into its name, parameters and value, and folded again for writing.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace ical {

// Why a file was refused, for the user.
struct Error {
    int line = 0;         // physical line of the file (1-based) where the fault is
    std::string message;  // UTF-8
};

struct Parameter {
    std::string name;                 // as written
    std::vector<std::string> values;  // without their quotes
    std::string text;                 // "name=value" as written; empty for a new one
};

// Names and keywords are compared without case, in ASCII.
inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline bool EqualsNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    }
    return i == a.size() && b[i] == '\0';
}
// One logical line (after unfolding) split into its parts.
struct ContentLine {
    int line = 0;       // physical line it starts on
    std::string text;   // the whole logical line as written
    std::string name;   // as written; compare with Is()
    std::vector<Parameter> params;
    std::string value;  // as written, still escaped
    bool unreadable = false;  // not a content line: only line and text are set

    bool Is(const char* upperName) const { return EqualsNoCase(name, upperName); }
    // The first parameter of that name, or null.
    const Parameter* Param(const char* upperName) const;
    // Its first value, or empty.
    std::string ParamValue(const char* upperName) const;
};

// Whether text holds upperPart (upper case), ignoring case.
bool ContainsNoCase(const std::string& text, const char* upperPart);

// One logical line as written, with the physical line it starts on.
struct RawLine {
    std::string text;
    int line = 0;
    std::string problem = {};  // why it cannot be read; empty when it can
};

// Splits text into logical lines: an UTF-8 byte order mark at the start is skipped,
// CRLF, LF or CR ends a line, a line starting with a space or tab continues the one
// before, empty lines are skipped. A logical line that is not UTF-8, holds control
// characters other than tab or continues nothing gets its problem.
void SplitLines(const std::string& text, std::vector<RawLine>& lines);

// The same one logical line at a time, so that a large file is never held as lines.
class LineSplitter {
public:
    // From offset, with linesBefore physical lines before it; a byte order mark is skipped
    // at the start of the text only.
    explicit LineSplitter(const std::string& text, size_t offset = 0, int linesBefore = 0);
    // The next logical line; false at the end of the text.
    bool Next(RawLine& raw);
    // Where the next logical line is looked for, and the physical lines before it.
    size_t Offset() const { return m_pos; }
    int LinesBefore() const { return m_physical; }

private:
    // The end of the physical line at pos; plain turns false at a byte that is neither
    // printable ASCII nor tab.
    size_t PieceEnd(size_t pos, bool& plain) const;
    size_t AfterBreak(size_t lineEnd) const;
    void AppendContinuations(RawLine& raw, bool& plain);

    const std::string& m_text;
    size_t m_pos;
    int m_physical;
    bool m_first;  // no logical line read yet
};

// The same, false at the first line with a problem.
bool UnfoldLines(const std::string& text, std::vector<RawLine>& lines, Error& error);

// Whether a line as written has one of these names (upper case), without parsing it.
bool IsNamedOneOf(const std::string& text, std::initializer_list<const char*> upperNames);

// True for text that can stand as one logical line: UTF-8 without control characters
// other than tab.
bool IsValidLineText(const std::string& text);

// name *(";" param) ":" value, with quoted parameter values. Also read: "_" in names, and
// "\;" and "\," inside an unquoted parameter value (as its text).
bool ParseContentLine(const RawLine& raw, ContentLine& parsed, Error& error);
// The same, taking the line's text over.
bool ParseContentLine(RawLine&& raw, ContentLine& parsed, Error& error);

// Whether the text parses as a content line, without making its parts.
bool IsContentLine(const std::string& text);

// The text of a content line built from its parts: parameters as they were written, new
// ones with their values quoted when needed.
std::string FormatContentLine(const std::string& name, const std::vector<Parameter>& params,
                              const std::string& value);

// The parts of a value that a separator divides (the items of a list, the parts of an
// RRULE), empty parts included.
std::vector<std::string> SplitValue(const std::string& value, char separator);

// Appends one logical line as written to a file: folded so that no physical line exceeds
// 75 octets, never inside a UTF-8 sequence, each physical line ended by CRLF.
void AppendFoldedLine(std::string& out, const std::string& line);

}  // namespace ical
