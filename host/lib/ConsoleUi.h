// The console user interface: message boxes and the dialog drawn as text, worked with
// keys. Every key acts on the real controls through their messages.
#pragma once

#include "UiDriver.h"

#include <iosfwd>
#include <memory>
#include <string>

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

class ConsoleResponder : public UiResponder {
public:
    ConsoleResponder(KeySource& keys, std::ostream& out);
    int AnswerMessage(const MessageBoxInfo& box, bool& unscripted) override;
    bool DriveDialog(HWND dialog, UiDriver& driver) override;

private:
    void Draw(HWND dialog);
    // Acts on one key through the controls' messages.
    void HandleKey(HWND dialog, const Key& key);
    void TypeAhead(HWND dialog, wchar_t ch);

    KeySource& m_keys;
    std::ostream& m_out;
    std::wstring m_typed;  // the letters typed so far, for the jump
    HWND m_drawnFor = NULL;
};
