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
    out.reserve(value.size());  // escapes only shrink it, but for line breaks
    size_t run = 0;  // the start of what is taken as it stands
    for (size_t i = value.find('\\'); i != std::string::npos && i + 1 < value.size(); i = value.find('\\', run)) {
        out.append(value, run, i - run);
        const char next = value[i + 1];
        switch (next) {
        case '\\': case ';': case ',': out += next; break;
        case 'n': case 'N': out += "\r\n"; break;  // the platform's line break in text fields
        default: out += '\\'; out += next;
        }
        run = i + 2;
    }
    out.append(value, run, std::string::npos);
    return out;
}

}  // namespace ical
