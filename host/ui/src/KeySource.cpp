#include "host/ui/KeySource.h"

#include "win32/Utf8.h"

#include <windows.h>

#include <cstdio>
#include <istream>

namespace {

// How long the rest of a key's sequence may take after its ESC: 5 times 10 ms.
const int kSequenceWaits = 5;
const DWORD kSequenceWaitMs = 10;
// Rows or columns a size report may give; more is no terminal's.
const unsigned long kLargestSide = 10000;

class StreamKeySource : public KeySource {
public:
    explicit StreamKeySource(std::istream& in) : m_in(in) {}

    bool Next(Key& key) override {
        for (;;) {
            int c = m_in.get();
            if (c == EOF) return false;
            key = Key();
            switch (c) {
            case '\r':
                if (m_in.peek() == '\n') m_in.get();
                key.code = Key::kEnter;
                return true;
            case '\n': key.code = Key::kEnter; return true;
            case '\t': key.code = Key::kTab; return true;
            case 0x7F:
            case 0x08: key.code = Key::kBackspace; return true;
            case 0x04: return false;  // Ctrl+D
            case 0x03: key.code = Key::kInterrupt; return true;
            case 0x1B: Escape(key); return true;
            default:
                if (c < 0x20) {
                    key.code = Key::kControl;
                    key.ch = static_cast<wchar_t>(L'A' + c - 1);
                    return true;
                }
                key.code = Key::kChar;
                key.ch = Utf8Char(static_cast<unsigned char>(c));
                if (key.ch == 0) continue;
                return true;
            }
        }
    }

private:
    // ESC alone, or the start of a terminal's key sequence: a terminal sends a sequence in
    // one piece, so its next byte is there at once or soon.
    void Escape(Key& key) {
        key.code = Key::kEscape;
        for (int tries = 0; m_in.rdbuf()->in_avail() == 0 && tries < kSequenceWaits; ++tries) ::Sleep(kSequenceWaitMs);
        if (m_in.rdbuf()->in_avail() <= 0) return;
        int intro = m_in.peek();
        if (intro != '[' && intro != 'O') return;
        m_in.get();
        std::string body;
        for (int c = m_in.get(); c != EOF; c = m_in.get()) {
            body += static_cast<char>(c);
            if (intro == 'O' || (c >= 0x40 && c <= 0x7E)) break;
        }
        struct { const char* body; Key::Code code; } known[] = {
            {"A", Key::kUp},      {"B", Key::kDown},      {"H", Key::kHome},  {"F", Key::kEnd},  {"Z", Key::kBackTab},
            {"5~", Key::kPageUp}, {"6~", Key::kPageDown}, {"1~", Key::kHome}, {"7~", Key::kHome}, {"4~", Key::kEnd},
            {"8~", Key::kEnd},    {"3~", Key::kDelete},   {"15~", Key::kRefresh}};
        // ESC O takes one letter only (ESC O H), whatever follows.
        key.code = Key::kNone;
        for (const auto& k : known)
            if (body == k.body) key.code = k.code;
        if (intro == '[' && SizeReport(body, key.columns, key.rows)) {
            key.code = Key::kResize;
            NoteSize(key.columns, key.rows);
        }
    }

    // "8;ROWS;COLUMNS t" with sizes a screen may have.
    static bool SizeReport(const std::string& body, int& columns, int& rows) {
        unsigned long r = 0, c = 0;
        char tail = 0;
        int used = 0;
        if (std::sscanf(body.c_str(), "8;%lu;%lu%c%n", &r, &c, &tail, &used) != 3 || tail != 't' ||
            static_cast<size_t>(used) != body.size())
            return false;
        if (r == 0 || c == 0 || r > kLargestSide || c > kLargestSide) return false;
        rows = static_cast<int>(r);
        columns = static_cast<int>(c);
        return true;
    }

    // The rest of a UTF-8 sequence that starts with this byte; 0 for what is not a character here.
    wchar_t Utf8Char(unsigned char lead) {
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        if (lead >= 0x80 && extra == 0) return 0;
        std::string bytes(1, static_cast<char>(lead));
        for (int i = 0; i < extra; ++i) {
            int c = m_in.get();
            if (c == EOF) return 0;
            bytes += static_cast<char>(c);
        }
        std::wstring wide = win32::FromUtf8(bytes);
        // A character outside the basic plane converts to two UTF-16 units, which one wchar_t
        // cannot hold, so it gives 0 and Next skips it.
        return wide.size() == 1 ? wide[0] : 0;
    }

    std::istream& m_in;
};

// Ctrl+C reaches the console's handler on a thread of its own: it is noted there and the
// reader woken with a harmless record, so that the key comes in order with the others.
volatile LONG g_interrupts = 0;

BOOL WINAPI NoteInterrupt(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    ::InterlockedIncrement(&g_interrupts);
    INPUT_RECORD wake = {};
    wake.EventType = FOCUS_EVENT;
    DWORD written = 0;
    ::WriteConsoleInputW(::GetStdHandle(STD_INPUT_HANDLE), &wake, 1, &written);
    return TRUE;
}

class ConsoleKeySource : public KeySource {
public:
    ConsoleKeySource() { ::SetConsoleCtrlHandler(NoteInterrupt, TRUE); }
    ~ConsoleKeySource() override { ::SetConsoleCtrlHandler(NoteInterrupt, FALSE); }

    bool Next(Key& key) override {
        HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        for (;;) {
            key = Key();
            if (TakeInterrupt()) {
                key.code = Key::kInterrupt;
                return true;
            }
            INPUT_RECORD record;
            DWORD read = 0;
            if (!::ReadConsoleInputW(input, &record, 1, &read) || read == 0) return false;
            if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
            const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
            bool shift = (k.dwControlKeyState & SHIFT_PRESSED) != 0;
            switch (k.wVirtualKeyCode) {
            case VK_RETURN: key.code = Key::kEnter; return true;
            case VK_ESCAPE: key.code = Key::kEscape; return true;
            case VK_TAB: key.code = shift ? Key::kBackTab : Key::kTab; return true;
            case VK_UP: key.code = Key::kUp; return true;
            case VK_DOWN: key.code = Key::kDown; return true;
            case VK_PRIOR: key.code = Key::kPageUp; return true;
            case VK_NEXT: key.code = Key::kPageDown; return true;
            case VK_HOME: key.code = Key::kHome; return true;
            case VK_END: key.code = Key::kEnd; return true;
            case VK_BACK: key.code = Key::kBackspace; return true;
            case VK_DELETE: key.code = Key::kDelete; return true;
            case VK_F5: key.code = Key::kRefresh; return true;
            default: break;
            }
            wchar_t ch = k.uChar.UnicodeChar;
            if (ch == 0x04 || ch == 0x1A) return false;  // Ctrl+D, Ctrl+Z: end of input
            if (ch == 0x03) {  // Ctrl+C where the console hands it over as a key
                key.code = Key::kInterrupt;
                return true;
            }
            if (ch == L'\r' || ch == L'\n') {
                key.code = Key::kEnter;
                return true;
            }
            if (ch == 0x1B) {
                key.code = Key::kEscape;
                return true;
            }
            if (ch > 0 && ch < 0x20) {
                key.code = Key::kControl;
                key.ch = static_cast<wchar_t>(L'A' + ch - 1);
                return true;
            }
            if (ch == 0) continue;
            key.code = Key::kChar;
            key.ch = ch;
            return true;
        }
    }

private:
    // Ctrl+C pressed twice before it was read is one interrupt.
    static bool TakeInterrupt() { return ::InterlockedExchange(&g_interrupts, 0) > 0; }
};

}  // namespace

std::unique_ptr<KeySource> MakeStreamKeySource(std::istream& in) { return std::make_unique<StreamKeySource>(in); }
std::unique_ptr<KeySource> MakeConsoleKeySource() { return std::make_unique<ConsoleKeySource>(); }
