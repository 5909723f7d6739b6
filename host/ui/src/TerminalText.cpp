#include "host/ui/TerminalText.h"

#include "win32/Utf8.h"

#include <windows.h>

#include <algorithm>

namespace {

const char kEllipsis[] = "\xE2\x80\xA6";  // …

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The columns of one character: the UTF-16 units from i (two for a surrogate pair).
size_t CharWidth(const std::wstring& text, size_t i, size_t& units) {
    units = 1;
    wchar_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size()) {
        // Beyond the basic plane: ideographs and emoji, which terminals draw wide.
        units = 2;
        return 2;
    }
    if (c < 0x20 || c == 0x7F) return 0;
    if (c < 0x300) return 1;
    // Hangul jamo and syllables are wide but carry no ideograph flag.
    if ((c >= 0x1100 && c <= 0x115F) || (c >= 0xAC00 && c <= 0xD7A3)) return 2;
    // Stays 0 if the lookup fails, and the character then counts as one column.
    WORD type = 0;
    ::GetStringTypeW(CT_CTYPE3, &c, 1, &type);
    if (type & C3_NONSPACING) return 0;
    // Tested before the katakana flag, because halfwidth katakana carry both flags and take one
    // column.
    if (type & C3_HALFWIDTH) return 1;
    if (type & (C3_FULLWIDTH | C3_IDEOGRAPH | C3_HIRAGANA | C3_KATAKANA)) return 2;
    return 1;
}

size_t WideWidth(const std::wstring& text) {
    size_t width = 0, units = 1;
    for (size_t i = 0; i < text.size(); i += units) width += CharWidth(text, i, units);
    return width;
}

// The longest start of the text that takes at most width columns.
std::wstring WideStart(const std::wstring& text, size_t width) {
    size_t used = 0, units = 1, i = 0;
    for (; i < text.size(); i += units) {
        size_t w = CharWidth(text, i, units);
        // A wide character that would only half fit is left out, so the result can be a column
        // short. Combining marks add 0 and stay with the last character that fits.
        if (used + w > width) break;
        used += w;
    }
    return text.substr(0, i);
}

}  // namespace

size_t DisplayWidth(const std::string& text) { return WideWidth(win32::FromUtf8(text)); }

std::string PadToWidth(const std::string& text, size_t width) {
    size_t w = DisplayWidth(text);
    // Text already at or over the width comes back whole; nothing is cut here.
    return w >= width ? text : text + std::string(width - w, ' ');
}

std::string FitToWidth(const std::string& text, size_t width) {
    std::wstring wide = win32::FromUtf8(text);
    if (WideWidth(wide) <= width) return text;
    if (width == 0) return std::string();
    // One column is held back for the ellipsis: "calendar" at width 5 becomes "cale…".
    return win32::ToUtf8(WideStart(wide, width - 1)) + kEllipsis;
}

std::string SingleLine(const std::string& text) {
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t') {
            line += ' ';
        } else if (c == '\r' || c == '\n') {
            // CR LF is one break, so "a", CR LF, "b" becomes "a / b" with a single slash.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            line += " / ";
        } else if (c >= 0x20 && c != 0x7F) {
            // Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole; the remaining
            // control characters are dropped.
            line += static_cast<char>(c);
        }
    }
    return line;
}

// Gives at least one line: empty text yields one empty line, and text that ends in a line break
// yields an empty last line.
std::vector<std::string> WrapToWidth(const std::string& text, size_t width) {
    if (width == 0) width = 1;
    std::vector<std::string> lines;
    std::wstring wide = win32::FromUtf8(text);
    size_t start = 0;
    for (;;) {
        size_t end = wide.find_first_of(L"\r\n", start);
        std::wstring rest = wide.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        // Tabs and other control characters become blanks, so they take a column and offer a place
        // to break.
        for (wchar_t& c : rest)
            if (c < 0x20) c = L' ';
        // Each line takes the words that fit; the spaces where it breaks go.
        while (WideWidth(rest) > width) {
            std::wstring fits = WideStart(rest, width);
            // Takes at least one character, with both halves of a surrogate pair; an empty piece
            // would leave rest unchanged and the loop would not end.
            if (fits.empty()) fits = rest.substr(0, IsHighSurrogate(rest[0]) ? 2 : 1);  // wider than the line
            // For "one two three", width 7 fits "one two" with a blank right after it, so the cut
            // is there; width 9 fits "one two t" and goes back to the blank at 7.
            size_t cut = rest[fits.size()] == L' ' ? fits.size() : fits.find_last_of(L' ');
            // Without a blank past the start, the word is longer than the line and is split at the
            // width.
            if (cut == std::wstring::npos || cut == 0) cut = fits.size();
            std::wstring line = rest.substr(0, cut);
            while (!line.empty() && line.back() == L' ') line.pop_back();
            lines.push_back(win32::ToUtf8(line));
            size_t next = rest.find_first_not_of(L' ', cut);
            rest = next == std::wstring::npos ? std::wstring() : rest.substr(next);
        }
        while (!rest.empty() && rest.back() == L' ') rest.pop_back();
        lines.push_back(win32::ToUtf8(rest));
        if (end == std::wstring::npos) return lines;
        start = end + (wide.compare(end, 2, L"\r\n") == 0 ? 2 : 1);
    }
}

std::wstring FoldForSearch(const std::wstring& text) {
    if (text.empty()) return text;
    // Letters with accents come apart into the letter and its marks, which then go.
    int length = ::FoldStringW(MAP_COMPOSITE, text.c_str(), static_cast<int>(text.size()), NULL, 0);
    std::wstring apart(length > 0 ? length : 0, L'\0');
    // If the text cannot be taken apart it is used as it is, and the search still ignores case.
    if (length <= 0 ||
        ::FoldStringW(MAP_COMPOSITE, text.c_str(), static_cast<int>(text.size()), &apart[0], length) <= 0)
        apart = text;
    std::vector<WORD> types(apart.size());
    ::GetStringTypeW(CT_CTYPE3, apart.c_str(), static_cast<int>(apart.size()), types.data());
    std::wstring bare;
    for (size_t i = 0; i < apart.size(); ++i)
        if (!(types[i] & C3_NONSPACING)) bare += apart[i];
    if (!bare.empty()) ::CharLowerBuffW(&bare[0], static_cast<DWORD>(bare.size()));
    return bare;
}

// The position counts in the folded text, which can differ in length from text, so it must not be
// used as an index into text. An empty needle is found at 0, and npos means no match.
size_t FindFolded(const std::wstring& text, const std::wstring& needle) {
    return FoldForSearch(text).find(FoldForSearch(needle));
}

namespace {

// Edits (insert, delete, change, swap of neighbours) from one text to the other.
size_t EditDistance(const std::wstring& a, const std::wstring& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t change = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::wstring NearestMatch(const std::wstring& word, const std::vector<std::wstring>& candidates) {
    const std::wstring folded = FoldForSearch(word);
    // One edit in a short word, two in a longer one: more would suggest what was not meant.
    const size_t allowed = folded.size() <= 4 ? 1 : 2;
    std::wstring best;
    size_t bestDistance = allowed + 1;
    for (const std::wstring& candidate : candidates) {
        size_t distance = EditDistance(folded, FoldForSearch(candidate));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}
