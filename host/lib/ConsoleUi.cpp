/*
 * Turns terminal bytes or console events into Key values and uses them to answer message boxes and
 * to work a dialog that is drawn as text. One DriveDialog call draws the dialog's present state,
 * reads one key and hands it to HandleKey, so a session takes repeated calls. The dialog's state
 * is read afresh from its controls for each drawing. Between calls the responder remembers just
 * the letters typed for the jump and the dialog whose key help it has printed.
 */
#include "ConsoleUi.h"

#include "CommandLine.h"

#include <commctrl.h>

#include <algorithm>
#include <istream>
#include <ostream>
#include "win32/Utf8.h"

namespace {

const int kVisibleRows = 12;

class StreamKeySource : public KeySource {
public:
    explicit StreamKeySource(std::istream& in) : m_in(in) {}

    // Reads until some byte makes a key. Control bytes without a meaning here and characters that
    // Utf8Char refuses are skipped, so the caller sees false just for end of input or Ctrl+D.
    bool Next(Key& key) override {
        for (;;) {
            int c = m_in.get();
            if (c == EOF) return false;
            key = Key();
            switch (c) {
            case '\r':
                // CR LF has to count as one Enter. If the LF stayed in the stream, it would come
                // back as a second Enter and act on whatever is shown next.
                if (m_in.peek() == '\n') m_in.get();
                key.code = Key::kEnter;
                return true;
            case '\n': key.code = Key::kEnter; return true;
            case '\t': key.code = Key::kTab; return true;
            case 0x7F:
            case 0x08: key.code = Key::kBackspace; return true;
            case 0x04: return false;  // Ctrl+D
            case 0x1B: key.code = Escape(); return true;
            default:
                if (c < 0x20) continue;
                key.code = Key::kChar;
                key.ch = Utf8Char(static_cast<unsigned char>(c));
                if (key.ch == 0) continue;
                return true;
            }
        }
    }

private:
    // ESC alone, or the start of a terminal's key sequence.
    Key::Code Escape() {
        // Peeking leaves a byte that does not belong to a sequence in the stream: ESC followed by
        // x gives kEscape now and the character x on the next call.
        int intro = m_in.peek();
        if (intro != '[' && intro != 'O') return Key::kEscape;
        m_in.get();
        std::string body;
        // Collects up to and including the final byte, which lies in 0x40 to 0x7E. ESC [ 5 ~ gives
        // the body "5~" and so kPageUp.
        for (int c = m_in.get(); c != EOF; c = m_in.get()) {
            body += static_cast<char>(c);
            if (c >= 0x40 && c <= 0x7E) break;
        }
        struct { const char* body; Key::Code code; } known[] = {
            {"A", Key::kUp},      {"B", Key::kDown},    {"H", Key::kHome},  {"F", Key::kEnd},  {"Z", Key::kBackTab},
            {"5~", Key::kPageUp}, {"6~", Key::kPageDown}, {"1~", Key::kHome}, {"7~", Key::kHome}, {"4~", Key::kEnd},
            {"8~", Key::kEnd}};
        for (const auto& k : known)
            if (body == k.body) return k.code;
        // An unknown sequence has been read to its end by now, so its bytes do not turn up as
        // typed letters. HandleKey ignores kNone.
        return Key::kNone;
    }

    // The rest of a UTF-8 sequence that starts with this byte; 0 for what is not a character here.
    wchar_t Utf8Char(unsigned char lead) {
        // The lead byte tells how many bytes follow: 0xC3 has one, 0xE2 two, 0xF0 three. A byte
        // from 0x80 to 0xBF can only continue a character, so it is refused as a lead.
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        if (lead >= 0x80 && extra == 0) return 0;
        std::string bytes(1, static_cast<char>(lead));
        for (int i = 0; i < extra; ++i) {
            int c = m_in.get();
            if (c == EOF) return 0;
            bytes += static_cast<char>(c);
        }
        std::wstring wide = win32::FromUtf8(bytes);
        // Key holds a single UTF-16 unit. The bytes C3 A9 become the one unit 0x00E9, but a
        // character that needs a surrogate pair has size 2 and is dropped.
        return wide.size() == 1 ? wide[0] : 0;
    }

    // Held by reference, so the stream must outlive the key source.
    std::istream& m_in;
};

class ConsoleKeySource : public KeySource {
public:
    // Waits for console events one at a time and passes over key releases and events that are not
    // from the keyboard. A failed read counts as end of input.
    bool Next(Key& key) override {
        HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        for (;;) {
            INPUT_RECORD record;
            DWORD read = 0;
            if (!::ReadConsoleInputW(input, &record, 1, &read) || read == 0) return false;
            if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
            const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
            key = Key();
            bool shift = (k.dwControlKeyState & SHIFT_PRESSED) != 0;
            // Virtual keys are tested before characters because the arrow and page keys carry no
            // character, and Shift+Tab differs from Tab only in the control key state.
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
            default: break;
            }
            wchar_t ch = k.uChar.UnicodeChar;
            if (ch == 0x04 || ch == 0x1A) return false;  // Ctrl+D, Ctrl+Z: end of input
            // Ctrl combinations can give these characters under another virtual key, as Ctrl+M
            // gives CR, so the switch above does not catch them.
            if (ch == L'\r' || ch == L'\n') {
                key.code = Key::kEnter;
                return true;
            }
            if (ch == 0x1B) {
                key.code = Key::kEscape;
                return true;
            }
            // Pressing Shift or Ctrl alone is also a key-down event, with character 0.
            if (ch < 0x20) continue;
            key.code = Key::kChar;
            key.ch = ch;
            return true;
        }
    }
};

// The letter that answers a button, shown in parentheses: (Y)es.
struct ButtonKey {
    int id;
    wchar_t letter;
    const char* label;
};
// The letters must be lower case, as AnswerMessage compares them with the lowered key, and must
// differ from each other. Continue takes u because its earlier letters c, o, n, t and i already
// answer other buttons.
const ButtonKey kButtonKeys[] = {{IDOK, L'o', "(O)K"},          {IDCANCEL, L'c', "(C)ancel"}, {IDYES, L'y', "(Y)es"},
                                 {IDNO, L'n', "(N)o"},          {IDABORT, L'a', "(A)bort"},   {IDRETRY, L'r', "(R)etry"},
                                 {IDIGNORE, L'i', "(I)gnore"},  {IDTRYAGAIN, L't', "(T)ry again"},
                                 {IDCONTINUE, L'u', "Contin(u)e"}};

std::wstring Text(HWND hwnd) {
    int length = ::GetWindowTextLengthW(hwnd);
    // The extra place is for the terminating null that GetWindowTextW writes. The resize then cuts
    // the string to the number of characters really copied.
    std::wstring text(length + 1, L'\0');
    text.resize(std::max(0, ::GetWindowTextW(hwnd, &text[0], length + 1)));
    return text;
}

// Keeps multi-line control text on one output line: "a\r\nb" becomes "a / b".
std::string OneLine(const std::wstring& text) {
    std::string line = win32::ToUtf8(text);
    std::string result;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\r') continue;
        result += line[i] == '\n' ? std::string(" / ") : std::string(1, line[i]);
    }
    return result;
}

// Counts characters, not bytes, by leaving out UTF-8 continuation bytes (binary 10xxxxxx).
// "Zürich" has 7 bytes and width 6; padding by bytes would shift the next column.
size_t Width(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string Pad(const std::string& text, size_t width) {
    size_t w = Width(text);
    return w >= width ? text : text + std::string(width - w, ' ');
}

bool IsButtonClass(HWND hwnd) {
    WCHAR name[32] = L"";
    ::GetClassNameW(hwnd, name, 32);
    return lstrcmpiW(name, L"Button") == 0;
}

bool IsCheckBox(HWND button) {
    // The button type is a number in the low style bits, not a set of flags, so it is masked out
    // and compared whole.
    LONG type = ::GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

}  // namespace

std::unique_ptr<KeySource> MakeStreamKeySource(std::istream& in) { return std::make_unique<StreamKeySource>(in); }
std::unique_ptr<KeySource> MakeConsoleKeySource() { return std::make_unique<ConsoleKeySource>(); }

// Both references are kept, so the key source and the stream must outlive the responder.
ConsoleResponder::ConsoleResponder(KeySource& keys, std::ostream& out) : m_keys(keys), m_out(out) {}

// Prints the box with its buttons, then reads keys until one of them decides. The result is a
// button id. The unscripted flag is set only when input ends and the default has to stand in;
// otherwise it keeps the caller's value.
int ConsoleResponder::AnswerMessage(const MessageBoxInfo& box, bool& unscripted) {
    m_out << "\n--- " << win32::ToUtf8(box.caption) << " [" << box.icon << "] ---\n" << win32::ToUtf8(box.text) << "\n";
    for (int id : box.buttonIds)
        for (const ButtonKey& b : kButtonKeys)
            if (b.id == id) m_out << "  " << b.label << (id == box.defaultId ? " [Enter]" : "");
    m_out << "\n> " << std::flush;
    for (;;) {
        Key key;
        if (!m_keys.Next(key)) {
            m_out << "(end of input: " << AnswerName(box.defaultId) << ")\n";
            unscripted = true;
            return box.defaultId;
        }
        // 0 means that the key answers nothing, and the loop then waits for another one.
        int answer = 0;
        if (key.code == Key::kEnter) answer = box.defaultId;
        for (int id : box.buttonIds) {
            for (const ButtonKey& b : kButtonKeys) {
                if (b.id != id) continue;
                if (key.code == Key::kChar && towlower(key.ch) == b.letter) answer = id;
                if (key.code == Key::kEscape && id == IDCANCEL) answer = id;
            }
        }
        // Esc answers Cancel where there is such a button, or else the only button of the box. In
        // a Yes/No box it does nothing.
        if (key.code == Key::kEscape && answer == 0 && box.buttonIds.size() == 1) answer = box.buttonIds[0];
        if (answer != 0) {
            m_out << AnswerName(answer) << "\n" << std::flush;
            return answer;
        }
    }
}

bool ConsoleResponder::DriveDialog(HWND dialog, UiDriver& driver) {
    Draw(dialog);
    Key key;
    if (!m_keys.Next(key)) {
        m_out << "(end of input: Cancel)\n" << std::flush;
        // Without more input the dialog could never be finished, so it is cancelled through the
        // driver and false tells the caller that no key was handled.
        driver.CancelUnscripted(dialog);
        return false;
    }
    HandleKey(dialog, key);
    return true;
}

void ConsoleResponder::Draw(HWND dialog) {
    DialogState state = ReadDialogState(dialog);
    HWND list = ::GetDlgItem(dialog, kCityListId);
    HWND focus = ::GetFocus();
    bool listFocused = focus != NULL && focus == list;
    int count = static_cast<int>(state.rows.size());
    // The visible rows follow the first selected row, or the list's focused row when none is
    // selected. With neither, the anchor is -1 and the view starts at the top.
    int anchor = state.selected.empty() ? -1 : state.selected.front();
    if (anchor < 0 && list != NULL) anchor = static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_FOCUSED));
    // Puts the anchor near the middle without running past either end. Of 100 rows, anchor 50
    // shows 44 to 55 and anchor 98 shows 88 to 99 (counted from 0). With 5 rows the inner minimum
    // is negative, so first becomes 0.
    int first = std::max(0, std::min(anchor - kVisibleRows / 2, count - kVisibleRows));
    int last = std::min(count, first + kVisibleRows);
    // Starts at the width of the heading "City". Only the rows to be shown can widen the column.
    size_t cityWidth = 4;
    for (int row = first; row < last; ++row) cityWidth = std::max(cityWidth, Width(win32::ToUtf8(state.rows[row].city)));

    m_out << "\n=== " << win32::ToUtf8(Text(dialog)) << " ===\n";
    // The key help is printed when the dialog's handle differs from the one drawn last, not on
    // every redraw.
    if (m_drawnFor != dialog) {
        m_drawnFor = dialog;
        m_out << "Keys: Up/Down/PgUp/PgDn/Home/End move in the list, letters jump to a city, Enter taps the\n"
                 "selected city (or presses the focused button), Tab/Shift+Tab go to the next/previous\n"
                 "control, Space toggles the focused box or presses the focused button, Esc is Cancel.\n";
    }
    m_out << (listFocused ? ">" : " ") << " " << Pad("City", cityWidth) << "  Country";
    if (count > 0) m_out << "   (rows " << first + 1 << "-" << last << " of " << count << ")";
    m_out << "\n";
    for (int row = first; row < last; ++row) {
        bool selected = std::find(state.selected.begin(), state.selected.end(), row) != state.selected.end();
        m_out << (selected ? "  * " : "    ") << Pad(win32::ToUtf8(state.rows[row].city), cityWidth) << "  "
              << win32::ToUtf8(state.rows[row].country) << "\n";
    }
    if (count == 0) m_out << "    (no rows)\n";
    m_out << "Zone: " << OneLine(state.zone) << "\n";
    std::string controls;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != NULL; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!IsButtonClass(child) || !::IsWindowVisible(child)) continue;
        std::string label = OneLine(Text(child));
        if (IsCheckBox(child))
            label = (::SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? "[x] " : "[ ] ") + label;
        else
            label = "< " + label + " >";
        // Both forms add four characters to the label, so the controls do not shift when the focus
        // moves.
        controls += child == focus ? ">" + label + "<  " : " " + label + "   ";
    }
    m_out << controls << "\n";
    if (!m_typed.empty()) m_out << "Typed: " << win32::ToUtf8(m_typed) << "\n";
    m_out << "> " << std::flush;
}

void ConsoleResponder::HandleKey(HWND dialog, const Key& key) {
    HWND list = ::GetDlgItem(dialog, kCityListId);
    HWND focus = ::GetFocus();
    bool onButton = focus != NULL && ::GetParent(focus) == dialog && IsButtonClass(focus);
    bool typing = key.code == Key::kChar || key.code == Key::kBackspace;
    // Moving, Enter, Esc or Tab ends the typed prefix, so the next letter starts a new jump.
    if (!typing) m_typed.clear();
    switch (key.code) {
    // With FALSE as lParam, WM_NEXTDLGCTL takes wParam as a direction: zero goes to the next
    // control, nonzero to the previous one.
    case Key::kTab:
    case Key::kBackTab:
        ::SendMessageW(dialog, WM_NEXTDLGCTL, key.code == Key::kBackTab, FALSE);
        return;
    case Key::kEscape:
        // If PressButton reports false, the dialog is sent the command that a click on Cancel
        // would have caused.
        if (!PressButton(dialog, IDCANCEL)) ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    case Key::kUp:
    case Key::kDown:
    case Key::kPageUp:
    case Key::kPageDown:
    case Key::kHome:
    case Key::kEnd: {
        // The list's own keyboard handling moves the selection.
        static const struct { Key::Code code; WPARAM vk; } keys[] = {{Key::kUp, VK_UP},       {Key::kDown, VK_DOWN},
                                                                     {Key::kPageUp, VK_PRIOR}, {Key::kPageDown, VK_NEXT},
                                                                     {Key::kHome, VK_HOME},   {Key::kEnd, VK_END}};
        for (const auto& k : keys)
            if (k.code == key.code && list != NULL) ::SendMessageW(list, WM_KEYDOWN, k.vk, 0);
        return;
    }
    case Key::kEnter:
        if (onButton) {
            ::SendMessageW(focus, BM_CLICK, 0, 0);
        } else if (list != NULL) {
            // LVM_GETNEXTITEM gives -1 when no row is selected, and TapRow receives that value as
            // it is.
            TapRow(dialog, static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED)), NM_CLICK);
        }
        return;
    case Key::kBackspace:
        if (!m_typed.empty()) m_typed.pop_back();
        // Searches again with the shorter prefix. Once the last letter is gone, the selection
        // stays where it is.
        if (!m_typed.empty()) SelectRow(dialog, FindRowByPrefix(dialog, m_typed));
        return;
    case Key::kChar:
        // A space belongs to the city name only after other letters and away from a button, so
        // "New York" can be typed in the list.
        if (key.ch == L' ' && (onButton || m_typed.empty())) {
            if (onButton) ::SendMessageW(focus, BM_CLICK, 0, 0);
            return;
        }
        TypeAhead(dialog, key.ch);
        return;
    case Key::kNone:
        return;
    }
}

// Extends the typed prefix by one letter and selects the row that FindRowByPrefix gives. After
// "Pa", an o first tries "Pao"; if no city fits, it tries "o" alone.
void ConsoleResponder::TypeAhead(HWND dialog, wchar_t ch) {
    std::wstring candidate = m_typed + ch;
    int row = FindRowByPrefix(dialog, candidate);
    if (row < 0 && !m_typed.empty()) {
        // No city goes on like that: start a new jump from this letter.
        candidate = std::wstring(1, ch);
        row = FindRowByPrefix(dialog, candidate);
    }
    if (row < 0) {
        m_out << "(no city starts with \"" << win32::ToUtf8(candidate) << "\")\n";
        // m_typed is left as it was, so a mistyped letter does not lose the prefix that matched
        // before.
        return;
    }
    m_typed = candidate;
    SelectRow(dialog, row);
}
