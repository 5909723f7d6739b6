// The console user interface: message boxes and the dialog drawn as text, worked with
// keys. Every key acts on the real controls through their messages.
#pragma once

#include "host/ui/KeySource.h"
#include "host/ui/UiDriver.h"

#include <iosfwd>
#include <string>

class ConsoleResponder : public UiResponder {
public:
    ConsoleResponder(KeySource& keys, std::ostream& out);
    int AnswerMessage(const win32::MessageBoxInfo& box, bool& unscripted) override;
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
