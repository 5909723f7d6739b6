// A dialog template made in memory, for the host's own small dialogs: the host is a
// program of libraries, so that its tests run it in-process, and has no resources.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class DialogTemplate {
public:
    // The predefined classes by their ordinals.
    enum Class : WORD { kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kComboBox = 0x85 };

    // Size in dialog units; a modal frame with a title, in the shell's dialog font.
    DialogTemplate(const std::wstring& title, short width, short height);
    void Add(Class type, WORD id, const std::wstring& text, DWORD style, short x, short y, short width, short height);
    // The modal dialog on this template: what its procedure ended it with, or -1.
    INT_PTR Run(HWND owner, DLGPROC procedure, LPARAM parameter) const;

private:
    void AddText(const std::wstring& text);
    void Align();

    std::vector<WORD> m_words;
    WORD m_count = 0;
};
