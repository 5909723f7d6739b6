/*
 * Escapes plain text for iCalendar text values and undoes it. A round trip need not give the same
 * line breaks: CR LF, a lone CR and a lone LF all become \n, which comes back as CR LF.
 */
#include "ical/TextValue.h"

namespace ical {

std::string EscapeText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ';': out += "\\;"; break;
        case ',': out += "\\,"; break;
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\\n";
            break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

std::string UnescapeText(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it stands.
        if (value[i] != '\\' || i + 1 >= value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case '\\': case ';': case ',': out += next; break;
        case 'n': case 'N': out += "\r\n"; break;  // the platform's line break in text fields
        default: out += '\\'; out += next;
        }
    }
    return out;
}

}  // namespace ical
