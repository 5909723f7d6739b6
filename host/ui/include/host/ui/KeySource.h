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
        kInterrupt,         // Ctrl+C
        kResize             // the terminal has a new size
    };
    Code code = kNone;
    wchar_t ch = 0;  // kChar; kControl: the letter in upper case
    int columns = 0;  // kResize
    int rows = 0;
};

class KeySource {
public:
    virtual ~KeySource() = default;
    // The next key; false at the end of input.
    virtual bool Next(Key& key) = 0;
    // The size the last kResize gave, for a view that starts after it; false before any.
    bool LastSize(int& columns, int& rows) const {
        columns = m_columns;
        rows = m_rows;
        return m_columns > 0 && m_rows > 0;
    }

protected:
    void NoteSize(int columns, int rows) {
        m_columns = columns;
        m_rows = rows;
    }

private:
    int m_columns = 0;
    int m_rows = 0;
};

// Keys from a byte stream as a terminal sends them: UTF-8 text, CR or LF for Enter, Tab,
// ESC [ A/B and ESC O A/B for the arrows, ESC [ 5~/6~ for the pages, ESC [ H, 1~, 7~,
// ESC O H for Home, ESC [ F, 4~, 8~, ESC O F for End, ESC [ Z for Shift+Tab, ESC [ 3~ for
// Del, ESC [ 15~ for F5, DEL or BS for Backspace, Ctrl+C (ETX) for an interrupt, other
// control characters as Ctrl and their letter; Ctrl+D ends the input. ESC [ 8 ; ROWS ;
// COLUMNS t, xterm's report of its size, is a resize: scripts/pimhost sends it when the
// terminal changes size, which Wine's console does not follow.
std::unique_ptr<KeySource> MakeStreamKeySource(std::istream& in);
// Keys from the Win32 console of this process. For as long as it lives, Ctrl+C does not
// end the process but comes as an interrupt key.
std::unique_ptr<KeySource> MakeConsoleKeySource();
