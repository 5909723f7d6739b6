#include "DialogTemplate.h"

#include <cstring>

namespace {

const size_t kCountAt = 4;  // the item count's word in the header

void Put(std::vector<WORD>& words, DWORD value) {
    words.push_back(LOWORD(value));
    words.push_back(HIWORD(value));
}

}  // namespace

DialogTemplate::DialogTemplate(const std::wstring& title, short width, short height) {
    Put(m_words, DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    Put(m_words, 0);
    m_words.push_back(0);  // items, counted as they come
    for (short value : {short(0), short(0), width, height}) m_words.push_back(static_cast<WORD>(value));
    m_words.push_back(0);  // no menu
    m_words.push_back(0);  // the dialog class
    AddText(title);
    m_words.push_back(8);
    AddText(L"MS Shell Dlg");
}

void DialogTemplate::AddText(const std::wstring& text) {
    m_words.insert(m_words.end(), text.begin(), text.end());
    m_words.push_back(0);
}

void DialogTemplate::Align() {
    if (m_words.size() % 2 != 0) m_words.push_back(0);
}

void DialogTemplate::Add(Class type, WORD id, const std::wstring& text, DWORD style, short x, short y, short width,
                         short height) {
    Align();
    Put(m_words, style | WS_CHILD | WS_VISIBLE);
    Put(m_words, 0);
    for (short value : {x, y, width, height}) m_words.push_back(static_cast<WORD>(value));
    m_words.push_back(id);
    m_words.push_back(0xFFFF);
    m_words.push_back(type);
    AddText(text);
    m_words.push_back(0);  // no creation data
    m_words[kCountAt] = ++m_count;
}

INT_PTR DialogTemplate::Run(HWND owner, DLGPROC procedure, LPARAM parameter) const {
    // A copy whose start is aligned as the system wants it.
    std::vector<DWORD> aligned((m_words.size() + 1) / 2, 0);
    std::memcpy(aligned.data(), m_words.data(), m_words.size() * sizeof(WORD));
    return ::DialogBoxIndirectParamW(::GetModuleHandleW(NULL), reinterpret_cast<LPCDLGTEMPLATEW>(aligned.data()),
                                     owner, procedure, parameter);
}
