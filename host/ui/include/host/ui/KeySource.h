// The keys of a person at the console: from a terminal's byte stream or from the Win32
// console itself.
#pragma once

#include <iosfwd>
#include <memory>

struct Key {
    enum Code { kNone, kChar, kEnter, kEscape, kTab, kBackTab, kUp, kDown, kPageUp, kPageDown, kHome, kEnd, kBackspace };
    Code code = kNone;
    wchar_t ch = 0;  // kChar
};

class KeySource {
public:
    virtual ~KeySource() = default;
    // The next key; false at the end of input.
    virtual bool Next(Key& key) = 0;
};

// Keys from a byte stream as a terminal sends them: UTF-8 text, CR or LF for Enter, Tab,
// ESC [ A/B/5~/6~/H/F/Z for the arrows, pages, Home, End and Shift+Tab, DEL for Backspace.
std::unique_ptr<KeySource> MakeStreamKeySource(std::istream& in);
// Keys from the Win32 console of this process.
std::unique_ptr<KeySource> MakeConsoleKeySource();
