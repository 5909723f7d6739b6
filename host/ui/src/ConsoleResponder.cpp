/*
 * Shows message boxes and the dialog as text and turns each key into an answer or a control
 * message. A message box holds its own loop until a key matches one of its buttons. The dialog
 * goes one step per call instead: DriveDialog draws the present state, reads one key, acts on it
 * and returns, so the next call draws what the key changed. The letters typed so far are kept
 * between those calls. When the keys run out, a box gets its default button and the dialog is
 * cancelled, both marked as unscripted.
 */
#include "host/ui/ConsoleResponder.h"

#include "resources/resource.h"  // the add-in's control ids
#include "win32/Utf8.h"
#include "win32/Window.h"

#include <commctrl.h>

#include <algorithm>
#include <cwctype>
#include <ostream>

namespace {

// The most rows that Draw prints at once; it picks the part of the list around the selected row.
const int kVisibleRows = 12;

// The letter that answers a button, shown in parentheses: (Y)es.
struct ButtonKey {
    int id;
    wchar_t letter;
    const char* label;
};
const ButtonKey kButtonKeys[] = {{IDOK, L'o', "(O)K"},          {IDCANCEL, L'c', "(C)ancel"}, {IDYES, L'y', "(Y)es"},
                                 {IDNO, L'n', "(N)o"},          {IDABORT, L'a', "(A)bort"},   {IDRETRY, L'r', "(R)etry"},
                                 {IDIGNORE, L'i', "(I)gnore"},  {IDTRYAGAIN, L't', "(T)ry again"},
                                 {IDCONTINUE, L'u', "Contin(u)e"}};

// Puts text on one line: "a\r\nb" becomes "a / b". Going byte by byte is sound in UTF-8, where CR
// and LF never occur inside a longer character.
std::string OneLine(const std::wstring& text) {
    std::string line = win32::ToUtf8(text);
    std::string result;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\r') continue;
        result += line[i] == '\n' ? std::string(" / ") : std::string(1, line[i]);
    }
    return result;
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "São" has four bytes but
// counts three. Padding by bytes would shift the Country column after such names.
size_t Width(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string Pad(const std::string& text, size_t width) {
    size_t w = Width(text);
    return w >= width ? text : text + std::string(width - w, ' ');
}

bool IsButtonClass(HWND hwnd) { return lstrcmpiW(win32::ClassName(hwnd).c_str(), L"Button") == 0; }

bool IsCheckBox(HWND button) {
    // The button type is a number in the low style bits, not a set of flags, so it is masked out
    // and compared whole.
    LONG type = ::GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

}  // namespace

ConsoleResponder::ConsoleResponder(KeySource& keys, std::ostream& out) : m_keys(keys), m_out(out) {}

int ConsoleResponder::AnswerMessage(const win32::MessageBoxInfo& box, bool& unscripted) {
    m_out << "\n--- " << win32::ToUtf8(box.caption) << " [" << box.icon << "] ---\n" << win32::ToUtf8(box.text) << "\n";
    for (int id : box.buttonIds)
        for (const ButtonKey& b : kButtonKeys)
            if (b.id == id) m_out << "  " << b.label << (id == box.defaultId ? " [Enter]" : "");
    m_out << "\n> " << std::flush;
    for (;;) {
        Key key;
        if (!m_keys.Next(key)) {
            m_out << "(end of input: " << win32::AnswerName(box.defaultId) << ")\n";
            unscripted = true;
            return box.defaultId;
        }
        // 0 means that the key chose nothing; the loop then waits for another key without drawing
        // the box again.
        int answer = 0;
        if (key.code == Key::kEnter) answer = box.defaultId;
        for (int id : box.buttonIds) {
            for (const ButtonKey& b : kButtonKeys) {
                if (b.id != id) continue;
                if (key.code == Key::kChar && towlower(key.ch) == b.letter) answer = id;
                if (key.code == Key::kEscape && id == IDCANCEL) answer = id;
            }
        }
        // Without a Cancel button, Esc still closes a box that has a single button, such as a lone
        // OK. In a Yes/No box it does nothing.
        if (key.code == Key::kEscape && answer == 0 && box.buttonIds.size() == 1) answer = box.buttonIds[0];
        if (answer != 0) {
            m_out << win32::AnswerName(answer) << "\n" << std::flush;
            return answer;
        }
    }
}

bool ConsoleResponder::DriveDialog(HWND dialog, UiDriver& driver) {
    Draw(dialog);
    Key key;
    if (!m_keys.Next(key)) {
        m_out << "(end of input: Cancel)\n" << std::flush;
        driver.CancelUnscripted(dialog);
        return false;
    }
    HandleKey(dialog, key);
    // Also true when the key has just closed the dialog; whether another step follows is up to the
    // caller.
    return true;
}

void ConsoleResponder::Draw(HWND dialog) {
    DialogState state = ReadDialogState(dialog);
    HWND list = ::GetDlgItem(dialog, IDC_CITY_LIST);
    HWND focus = ::GetFocus();
    bool listFocused = focus != NULL && focus == list;
    int count = static_cast<int>(state.rows.size());
    // The row to keep in view: the first selected one, else the one with the list's focus mark,
    // else -1, which shows the top of the list.
    int anchor = state.selected.empty() ? -1 : state.selected.front();
    if (anchor < 0 && list != NULL) anchor = static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_FOCUSED));
    // Puts the anchor near the middle but stops at both ends. Of 30 rows, anchor 20 gives rows 14
    // to 25, and anchor 28 gives 18 to 29 (from 0). With fewer than 12 rows, count - kVisibleRows
    // is negative and the outer max brings it back to 0.
    int first = std::max(0, std::min(anchor - kVisibleRows / 2, count - kVisibleRows));
    int last = std::min(count, first + kVisibleRows);
    // Starts at the width of the heading "City", so that short names cannot make the column
    // narrower than it.
    size_t cityWidth = 4;
    for (int row = first; row < last; ++row)
        cityWidth = std::max(cityWidth, Width(win32::ToUtf8(state.rows[row].city)));

    m_out << "\n=== " << win32::ToUtf8(win32::WindowText(dialog)) << " ===\n";
    // The key help is printed once for a dialog, when a window handle other than the last one is
    // drawn.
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
        std::string label = OneLine(win32::WindowText(child));
        if (IsCheckBox(child))
            label = (::SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? "[x] " : "[ ] ") + label;
        else
            label = "< " + label + " >";
        // Both forms add four characters to the label, so the controls after it stay in place when
        // the focus moves.
        controls += child == focus ? ">" + label + "<  " : " " + label + "   ";
    }
    m_out << controls << "\n";
    if (!m_typed.empty()) m_out << "Typed: " << win32::ToUtf8(m_typed) << "\n";
    m_out << "> " << std::flush;
}

void ConsoleResponder::HandleKey(HWND dialog, const Key& key) {
    HWND list = ::GetDlgItem(dialog, IDC_CITY_LIST);
    HWND focus = ::GetFocus();
    bool onButton = focus != NULL && ::GetParent(focus) == dialog && IsButtonClass(focus);
    // Typing keys alone keep the letters of a jump; any other key ends it, and the next letter
    // starts afresh.
    bool typing = key.code == Key::kChar || key.code == Key::kBackspace;
    if (!typing) m_typed.clear();
    switch (key.code) {
    // With a last argument of FALSE, WM_NEXTDLGCTL takes its first as a direction: nonzero goes to
    // the previous control, zero to the next.
    case Key::kTab:
    case Key::kBackTab:
        ::SendMessageW(dialog, WM_NEXTDLGCTL, key.code == Key::kBackTab, FALSE);
        return;
    case Key::kEscape:
        // A dialog without a Cancel button gets the command that such a button would have sent.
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
        // The key goes straight to the list, so the arrows move the selection even while a button
        // has the focus.
        for (const auto& k : keys)
            if (k.code == key.code && list != NULL) ::SendMessageW(list, WM_KEYDOWN, k.vk, 0);
        return;
    }
    case Key::kEnter:
        if (onButton) {
            ::SendMessageW(focus, BM_CLICK, 0, 0);
        } else if (list != NULL) {
            // With nothing selected the message returns -1, which TapRow takes as a tap on the
            // empty part.
            TapRow(dialog, static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED)), NM_CLICK);
        }
        return;
    case Key::kBackspace:
        if (!m_typed.empty()) m_typed.pop_back();
        // Goes back to the first match of the shorter text; once the last letter is gone, the
        // selection stays where it is.
        if (!m_typed.empty()) SelectRow(dialog, FindRowByPrefix(dialog, m_typed));
        return;
    case Key::kChar:
        // A space clicks a focused button. Otherwise it counts as a letter only inside a jump, so
        // that "new y" can reach New York, and is ignored at the start.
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

// Tries the longer text first, then the new letter alone. After "lon", a "p" that continues no
// city looks for "p". If that fails too, m_typed and the selection stay as they were.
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
        return;
    }
    m_typed = candidate;
    SelectRow(dialog, row);
}
