// The keys of a person at the console: from a terminal's byte stream or from the Win32
// console itself.
#pragma once

#include <iosfwd>
#include <memory>

struct Key {
    enum Code {
        kNone, kChar, kEnter, kEscape, kTab, kBackTab, kUp, kDown, kPageUp, kPageDown, kHome, kEnd, kBackspace,
        kDelete, kRefresh,  // Del, F5
        kControl,           // Ctrl and a letter but for those above and C, D, H, I, J, M
        kInterrupt          // Ctrl+C
    };
    Code code = kNone;
    wchar_t ch = 0;  // kChar; kControl: the letter in upper case
};

class KeySource {
public:
    virtual ~KeySource() = default;
    // The next key; false at the end of input.
    virtual bool Next(Key& key) = 0;
};

// Keys from a byte stream as a terminal sends them: UTF-8 text, CR or LF for Enter, Tab,
// ESC [ A/B and ESC O A/B for the arrows, ESC [ 5~/6~ for the pages, ESC [ H, 1~, 7~,
// ESC O H for Home, ESC [ F, 4~, 8~, ESC O F for End, ESC [ Z for Shift+Tab, ESC [ 3~ for
// Del, ESC [ 15~ for F5, DEL or BS for Backspace, Ctrl+C (ETX) for an interrupt, other
// control characters as Ctrl and their letter; Ctrl+D ends the input.
std::unique_ptr<KeySource> MakeStreamKeySource(std::istream& in);
// Keys from the Win32 console of this process. For as long as it lives, Ctrl+C does not
// end the process but comes as an interrupt key.
std::unique_ptr<KeySource> MakeConsoleKeySource();
