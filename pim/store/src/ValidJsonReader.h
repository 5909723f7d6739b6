// A quick reader of JSON text that is valid, for large stores: it hands a SAX handler (of
// the library's interface) the same calls the library's parser would, in one pass over
// the bytes, without the copies the library makes of every character. At the first thing
// it does not take it gives up, and the library's parser reads the text again, to take
// it or to say what is wrong and where; so it needs to be right only about valid text.
#pragma once

#include <nlohmann/json.hpp>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace pim {
namespace detail {

template <class Sax>
class ValidJsonReader {
public:
    // consumed: set, before each call, to the offset just after the token it reports
    // (where the library's parser has read to, but for the one character it reads after a
    // number: the handler only needs where the number ends).
    ValidJsonReader(const std::string& text, std::size_t& consumed, Sax& sax)
        : m_begin(text.data()), m_at(text.data()), m_end(text.data() + text.size()), m_consumed(consumed), m_sax(sax) {}

    // Points the reader at another text, to be read in the memory the last one left.
    void Restart(const std::string& text) {
        m_begin = m_at = text.data();
        m_end = text.data() + text.size();
    }

    // True when the whole text is one JSON value and the handler took every call.
    bool Read() {
        // The library skips a UTF-8 byte-order mark.
        if (m_end - m_at >= 3 && std::memcmp(m_at, "\xEF\xBB\xBF", 3) == 0) m_at += 3;
        SkipSpace();
        if (!Value()) return false;
        SkipSpace();
        return m_at == m_end;
    }

private:
    // Containers nested in the text are read with an explicit stack, not recursion: what
    // is open, and whether it is an object.
    bool Value() {
        std::string open;  // 'o' or 'a' for each container open
        for (;;) {
            if (m_at == m_end) return false;
            const char c = *m_at;
            if (c == '{' || c == '[') {
                ++m_at;
                Report();
                if (!(c == '{' ? m_sax.start_object(std::size_t(-1)) : m_sax.start_array(std::size_t(-1))))
                    return false;
                SkipSpace();
                if (m_at != m_end && *m_at == (c == '{' ? '}' : ']')) {
                    ++m_at;
                    Report();
                    if (!(c == '{' ? m_sax.end_object() : m_sax.end_array())) return false;
                } else {
                    open += c == '{' ? 'o' : 'a';
                    if (c == '{' && !Key()) return false;
                    continue;
                }
            } else if (!Scalar()) {
                return false;
            }
            // After a value: the next member or element, or the end of containers.
            for (;;) {
                if (open.empty()) return true;
                SkipSpace();
                if (m_at == m_end) return false;
                const bool object = open.back() == 'o';
                if (*m_at == ',') {
                    ++m_at;
                    SkipSpace();
                    if (object && !Key()) return false;
                    break;
                }
                if (*m_at != (object ? '}' : ']')) return false;
                ++m_at;
                Report();
                if (!(object ? m_sax.end_object() : m_sax.end_array())) return false;
                open.pop_back();
            }
        }
    }

    // A member's name and its colon; the value follows.
    bool Key() {
        SkipSpace();
        if (m_at == m_end || *m_at != '"') return false;
        std::string_view name;
        if (!String(name)) return false;
        Report();
        if (!m_sax.key(name)) return false;
        SkipSpace();
        if (m_at == m_end || *m_at != ':') return false;
        ++m_at;
        SkipSpace();
        return true;
    }

    bool Scalar() {
        const char c = *m_at;
        if (c == '"') {
            std::string_view value;
            if (!String(value)) return false;
            Report();
            return m_sax.string(value);
        }
        if (c == 't') return Literal("true", 4) && m_sax.boolean(true);
        if (c == 'f') return Literal("false", 5) && m_sax.boolean(false);
        if (c == 'n') return Literal("null", 4) && m_sax.null();
        if (c == '-' || (c >= '0' && c <= '9')) return Number();
        return false;
    }

    bool Literal(const char* word, std::size_t size) {
        if (static_cast<std::size_t>(m_end - m_at) < size || std::memcmp(m_at, word, size) != 0) return false;
        m_at += size;
        Report();
        return true;
    }

    // The library's grammar and conversions: integers as signed or unsigned 64-bit
    // numbers when they fit, the rest as the nearest double, which must be finite. Read
    // here rather than through the runtime, whose strtod takes a lock for every number
    // (and half a microsecond).
    bool Number() {
        const char* start = m_at;
        const bool negative = *m_at == '-';
        if (negative) ++m_at;
        if (m_at == m_end) return false;
        const char* digits = m_at;
        if (*m_at == '0') {
            ++m_at;
        } else if (*m_at >= '1' && *m_at <= '9') {
            while (m_at != m_end && *m_at >= '0' && *m_at <= '9') ++m_at;
        } else {
            return false;
        }
        const char* integerEnd = m_at;
        const char* fraction = nullptr;
        const char* fractionEnd = nullptr;
        if (m_at != m_end && *m_at == '.') {
            ++m_at;
            fraction = m_at;
            if (!Digits()) return false;
            fractionEnd = m_at;
        }
        bool hasExponent = false;
        bool negativeExponent = false;
        const char* exponent = nullptr;
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            hasExponent = true;
            ++m_at;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-')) negativeExponent = *m_at++ == '-';
            exponent = m_at;
            if (!Digits()) return false;
        }
        Report();
        if (!fraction && !hasExponent) {
            unsigned long long magnitude = 0;
            bool fits = true;
            for (const char* at = digits; at != integerEnd && fits; ++at) {
                const unsigned digit = static_cast<unsigned>(*at - '0');
                fits = magnitude <= (ULLONG_MAX - digit) / 10;
                magnitude = magnitude * 10 + digit;
            }
            if (fits && !negative) return m_sax.number_unsigned(magnitude);
            if (fits && magnitude <= static_cast<unsigned long long>(LLONG_MAX))
                return m_sax.number_integer(-static_cast<long long>(magnitude));
            if (fits && magnitude == static_cast<unsigned long long>(LLONG_MAX) + 1)
                return m_sax.number_integer(LLONG_MIN);
        }
        double value = 0;
        if (!ExactDouble(digits, integerEnd, fraction, fractionEnd, exponent, m_at, negativeExponent, value)) {
            // from_chars rounds as strtod does, without a lock; it refuses a number too
            // small for a double, which strtod takes as 0, as the library does.
            const std::from_chars_result read = std::from_chars(start, m_at, value);
            if (read.ec != std::errc() || read.ptr != m_at) {
                const std::string token(start, m_at);
                char* stop = nullptr;
                value = std::strtod(token.c_str(), &stop);
                if (*stop != '\0') return false;
            }
        } else if (negative) {
            value = -value;
        }
        if (!std::isfinite(value)) return false;
        return m_sax.number_float(value, std::string());
    }

    // A number of at most 15 significant digits times a power of ten of at most 22, as
    // store files and calendars write them: both factors are exact doubles, so one
    // multiplication or division gives the nearest double, as strtod does.
    static bool ExactDouble(const char* digits, const char* integerEnd, const char* fraction, const char* fractionEnd,
                            const char* exponent, const char* exponentEnd, bool negativeExponent, double& value) {
        static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        unsigned long long mantissa = 0;
        int significant = 0;
        auto take = [&](const char* from, const char* to) {
            for (const char* at = from; at != to; ++at) {
                if (significant > 0 || *at != '0') ++significant;
                mantissa = mantissa * 10 + static_cast<unsigned>(*at - '0');
                if (significant > 15) return false;
            }
            return true;
        };
        if (!take(digits, integerEnd)) return false;
        int scale = 0;
        if (fraction) {
            if (!take(fraction, fractionEnd)) return false;
            scale = -static_cast<int>(fractionEnd - fraction);
        }
        if (exponent) {
            int written = 0;
            for (const char* at = exponent; at != exponentEnd; ++at) {
                written = written * 10 + (*at - '0');
                if (written > 400) return false;
            }
            scale += negativeExponent ? -written : written;
        }
        if (scale < -22 || scale > 22) return false;
        value = static_cast<double>(mantissa);
        value = scale < 0 ? value / powers[-scale] : value * powers[scale];
        return true;
    }

    bool Digits() {
        const char* first = m_at;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9') ++m_at;
        return m_at != first;
    }

    // From the opening quote to the closing one, unescaped: UTF-8 as RFC 3629 has it, no
    // control characters, escapes as JSON has them (surrogates in pairs). text is a view
    // of the source when the string has no escape, else of m_string, until the next string.
    bool String(std::string_view& text) {
        ++m_at;
        const char* first = m_at;
        // Most strings have no escape: checked where they stand, not copied.
        while (m_at != m_end) {
            const unsigned char c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                text = std::string_view(first, static_cast<std::size_t>(m_at - first));
                ++m_at;
                return true;
            }
            if (c == '\\' || c < 0x20) break;
            if (c >= 0x80) {
                if (!Utf8Sequence()) return false;
            } else {
                ++m_at;
            }
        }
        m_string.assign(first, m_at);
        if (!Unescaped(m_string)) return false;
        text = m_string;
        return true;
    }

    // The rest of a string with escapes, from the first, appended to value.
    bool Unescaped(std::string& value) {
        for (;;) {
            const char* run = m_at;
            while (m_at != m_end) {
                const unsigned char c = static_cast<unsigned char>(*m_at);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++m_at;
            }
            value.append(run, m_at);
            if (m_at == m_end) return false;
            const unsigned char c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                const char* sequence = m_at;
                if (!Utf8Sequence()) return false;
                value.append(sequence, m_at);
                continue;
            }
            if (!Escape(value)) return false;
        }
    }

    bool Utf8Sequence() {
        const unsigned char lead = static_cast<unsigned char>(*m_at);
        unsigned char low = 0x80, high = 0xBF;
        int follow = 0;
        if (lead >= 0xC2 && lead <= 0xDF) follow = 1;
        else if (lead == 0xE0) follow = 2, low = 0xA0;
        else if (lead >= 0xE1 && lead <= 0xEC) follow = 2;
        else if (lead == 0xED) follow = 2, high = 0x9F;
        else if (lead >= 0xEE && lead <= 0xEF) follow = 2;
        else if (lead == 0xF0) follow = 3, low = 0x90;
        else if (lead >= 0xF1 && lead <= 0xF3) follow = 3;
        else if (lead == 0xF4) follow = 3, high = 0x8F;
        else return false;
        ++m_at;
        for (int i = 0; i < follow; ++i, ++m_at) {
            if (m_at == m_end) return false;
            const unsigned char c = static_cast<unsigned char>(*m_at);
            if (c < (i == 0 ? low : 0x80) || c > (i == 0 ? high : 0xBF)) return false;
        }
        return true;
    }

    bool Escape(std::string& value) {
        ++m_at;  // the backslash
        if (m_at == m_end) return false;
        const char c = *m_at++;
        switch (c) {
        case '"': value += '"'; return true;
        case '\\': value += '\\'; return true;
        case '/': value += '/'; return true;
        case 'b': value += '\b'; return true;
        case 'f': value += '\f'; return true;
        case 'n': value += '\n'; return true;
        case 'r': value += '\r'; return true;
        case 't': value += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        unsigned code = 0;
        if (!Hex4(code)) return false;
        if (code >= 0xDC00 && code <= 0xDFFF) return false;  // a low surrogate alone
        if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u') return false;
            m_at += 2;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        if (code < 0x80) {
            value += static_cast<char>(code);
        } else if (code < 0x800) {
            value += static_cast<char>(0xC0 | (code >> 6));
            value += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            value += static_cast<char>(0xE0 | (code >> 12));
            value += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            value += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            value += static_cast<char>(0xF0 | (code >> 18));
            value += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            value += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            value += static_cast<char>(0x80 | (code & 0x3F));
        }
        return true;
    }

    bool Hex4(unsigned& code) {
        if (m_end - m_at < 4) return false;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_at++;
            code <<= 4;
            if (c >= '0' && c <= '9') code |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') code |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') code |= static_cast<unsigned>(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    void SkipSpace() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r')) ++m_at;
    }

    void Report() { m_consumed = static_cast<std::size_t>(m_at - m_begin); }

    const char* m_begin;
    const char* m_at;
    const char* m_end;
    std::size_t& m_consumed;
    Sax& m_sax;
    std::string m_string;  // the text or name being read, in memory that each one reuses
};

}  // namespace detail
}  // namespace pim
