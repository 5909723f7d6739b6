#include "host/ui/ConsoleResponder.h"

#include "ConsoleScreen.h"

#include "host/ui/TerminalText.h"
#include "resources/resource.h"  // the add-in's control ids
#include "win32/Utf8.h"
#include "win32/Window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <ostream>

namespace {

// Rows of the list in a frame that is not redrawn in place.
const int kFrameRows = 12;
// Rows of the list a screen keeps however small it is.
const int kFewestRows = 3;

const char kKeysHelp[] =
    "Keys: Up/Down, PgUp/PgDn and Home/End move in the list; type letters to find a city; Enter taps the "
    "city or presses the focused button; Tab and Shift+Tab go to the next and previous control; Space "
    "toggles a box; Esc is Cancel; Ctrl+C stops with nothing changed.";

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

std::string OneLine(const std::wstring& text) { return SingleLine(win32::ToUtf8(text)); }

bool IsButtonClass(HWND hwnd) { return lstrcmpiW(win32::ClassName(hwnd).c_str(), L"Button") == 0; }

bool IsCheckBox(HWND button) {
    // The button type is a number in the low style bits, not a set of flags, so it is masked out
    // and compared whole.
    LONG type = ::GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

void Append(std::vector<std::string>& lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
}

}  // namespace

ConsoleResponder::ConsoleResponder(KeySource& keys, std::ostream& out, const ConsoleLayout& layout,
                                   std::vector<std::string> heading)
    : m_keys(keys),
      m_out(out),
      m_screen(new ConsoleScreen(out, layout.terminal, layout.columns, layout.rows)),
      m_heading(std::move(heading)) {
    // A run that an agenda starts after a resize.
    m_screen->FollowLastSize(keys);
}

ConsoleResponder::~ConsoleResponder() { m_screen->Leave(); }

void ConsoleResponder::Finish() {
    if (!m_screen->InPlace()) return;  // every frame is still there to read
    m_screen->Leave();
    for (const std::string& line : m_told)
        for (const std::string& part : WrapToWidth(line, m_screen->Width())) m_out << part << "\n";
    m_out << std::flush;
}

std::vector<std::string> ConsoleResponder::HeadingLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : m_heading) Append(lines, WrapToWidth(line, m_screen->Width()));
    if (!lines.empty()) lines.push_back(std::string());
    return lines;
}

std::vector<std::string> ConsoleResponder::BoxLines(const win32::MessageBoxInfo& box) const {
    std::vector<std::string> lines;
    lines.push_back("--- " + OneLine(box.caption) + " [" + box.icon + "] ---");
    Append(lines, WrapToWidth(win32::ToUtf8(box.text), m_screen->Width()));
    std::string buttons;
    for (int id : box.buttonIds)
        for (const ButtonKey& b : kButtonKeys)
            if (b.id == id) buttons += std::string("  ") + b.label + (id == box.defaultId ? " [Enter]" : "");
    lines.push_back(buttons);
    return lines;
}

std::vector<std::string> ConsoleResponder::DialogLines(HWND dialog, size_t spareRows) {
    DialogState state = ReadDialogState(dialog, m_explainer);
    HWND list = ::GetDlgItem(dialog, IDC_CITY_LIST);
    HWND focus = ::GetFocus();
    bool listFocused = focus != NULL && focus == list;
    int count = static_cast<int>(state.rows.size());
    size_t width = m_screen->Width();

    // The columns keep the widths of the first drawing for as long as the dialog shows.
    if (m_laidOut != dialog) {
        m_laidOut = dialog;
        m_cityWidth = 4;
        for (const DialogRow& row : state.rows) m_cityWidth = std::max(m_cityWidth, DisplayWidth(OneLine(row.city)));
        m_cityWidth = std::min(m_cityWidth, std::max<size_t>(8, width * 3 / 5));
        m_firstRow = -1;
    }

    std::vector<std::string> lines;
    lines.push_back("=== " + OneLine(win32::WindowText(dialog)) + " ===");
    std::vector<std::string> help;
    if (m_screen->InPlace() || !m_helpShown) help = WrapToWidth(kKeysHelp, width);
    m_helpShown = true;

    std::vector<std::string> zone = WrapToWidth("Zone: " + OneLine(state.zone), width);
    std::vector<std::string> buttons;
    std::string controls;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != NULL; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!IsButtonClass(child) || !::IsWindowVisible(child)) continue;
        std::string label = OneLine(win32::WindowText(child));
        if (IsCheckBox(child))
            label = (::SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? "[x] " : "[ ] ") + label;
        else
            label = "< " + label + " >";
        label = child == focus ? ">" + label + "<" : " " + label + " ";
        // The controls wrap between controls, never inside one.
        if (!controls.empty() && DisplayWidth(controls) + 2 + DisplayWidth(label) > width) {
            buttons.push_back(controls);
            controls.clear();
        }
        controls += (controls.empty() ? "" : "  ") + label;
    }
    buttons.push_back(controls);
    std::vector<std::string> reasons;
    for (const std::string& line : {DstBoxLine("DST Target", state.dstTarget, state.dstReasons.target),
                                    DstBoxLine("DST Source", state.dstSource, state.dstReasons.source)})
        if (!line.empty()) Append(reasons, WrapToWidth(line, width));
    std::vector<std::string> find;
    if (!m_typed.text.empty())
        find.push_back("Find: " + win32::ToUtf8(m_typed.text) + (m_typed.found ? "" : "   (no city has it)"));

    // A low screen gives up the keys' help, then the reasons for the boxes, then all but
    // the first line of the zone, before the rows and the controls.
    auto needed = [&] {
        return 2 + help.size() + zone.size() + buttons.size() + reasons.size() + find.size() + 1 + spareRows +
               kFewestRows;
    };
    const size_t height = m_screen->Height();
    if (height > 0 && needed() > height) help.clear();
    if (height > 0 && needed() > height) reasons.clear();
    if (height > 0 && needed() > height && zone.size() > 1)
        zone = {FitToWidth("Zone: " + OneLine(state.zone), width)};
    std::vector<std::string> below;
    for (const std::vector<std::string>* part : {&zone, &buttons, &reasons, &find}) Append(below, *part);
    Append(lines, help);
    size_t heading = lines.size();
    // As many rows as the screen has room for.
    int shown = kFrameRows;
    if (m_screen->Height() > 0) {
        int fixed = static_cast<int>(heading + below.size() + 1 + spareRows);
        shown = std::max(kFewestRows, static_cast<int>(m_screen->Height()) - fixed - 1);
    }
    shown = std::min(shown, count);
    m_pageRows = std::max(1, shown);
    int anchor = state.selected.empty() ? -1 : state.selected.front();
    if (anchor < 0 && list != NULL) anchor = static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_FOCUSED));
    // The rows scroll as little as it takes to keep the selected one in view; at first it
    // is in the middle.
    if (m_firstRow < 0) m_firstRow = anchor - shown / 2;
    if (anchor >= 0 && anchor < m_firstRow) m_firstRow = anchor;
    if (anchor >= 0 && anchor >= m_firstRow + shown) m_firstRow = anchor - shown + 1;
    m_firstRow = std::max(0, std::min(m_firstRow, count - shown));
    int first = m_firstRow, last = first + shown;

    std::string header = (listFocused ? "> " : "  ") + PadToWidth("  City", m_cityWidth + 2) + "  Country";
    if (count > 0)
        header +=
            "   (rows " + std::to_string(first + 1) + "-" + std::to_string(last) + " of " + std::to_string(count) + ")";
    lines.push_back(header);
    size_t countryWidth = width > m_cityWidth + 6 ? width - m_cityWidth - 6 : 1;
    for (int row = first; row < last; ++row) {
        bool selected = std::find(state.selected.begin(), state.selected.end(), row) != state.selected.end();
        lines.push_back((selected ? "  * " : "    ") +
                        PadToWidth(FitToWidth(OneLine(state.rows[row].city), m_cityWidth), m_cityWidth) + "  " +
                        FitToWidth(OneLine(state.rows[row].country), countryWidth));
    }
    if (count == 0) lines.push_back("    (no rows)");
    Append(lines, below);
    return lines;
}

void ConsoleResponder::Draw(HWND dialog, const win32::MessageBoxInfo* box) {
    std::vector<std::string> lines = HeadingLines();
    std::vector<std::string> boxLines;
    if (box != nullptr) boxLines = BoxLines(*box);
    if (dialog != NULL && IsDialogOpen(dialog)) {
        // A box of the dialog's shows under it.
        const size_t boxRows = boxLines.empty() ? 0 : boxLines.size() + 1;
        std::vector<std::string> dialogLines = DialogLines(dialog, lines.size() + boxRows);
        // A screen too low for the appointment above the dialog gives it up for the rows.
        const size_t height = m_screen->Height();
        if (height > 0 && lines.size() + dialogLines.size() + boxRows + 1 > height) {
            lines.clear();
            dialogLines = DialogLines(dialog, boxRows);
        }
        Append(lines, dialogLines);
        if (!boxLines.empty()) lines.push_back(std::string());
    }
    Append(lines, boxLines);
    lines.push_back("> ");
    m_screen->Show(lines);
}

int ConsoleResponder::AnswerMessage(const win32::MessageBoxInfo& box, bool& unscripted) {
    auto tell = [&](int answer, const std::string& how) {
        m_told.push_back(OneLine(box.caption) + ": " + OneLine(box.text) + " [" + box.icon + "] \xE2\x86\x92 " +
                         win32::AnswerName(answer) + how);
        if (!m_screen->InPlace()) m_out << win32::AnswerName(answer) << how << "\n" << std::flush;
        return answer;
    };
    if (m_interrupted) {
        if (!m_screen->InPlace()) Draw(m_dialog, &box);  // for the record that frames keep
        return tell(SafeAnswer(box), " (interrupted)");
    }
    Draw(m_dialog, &box);
    for (;;) {
        Key key;
        if (!m_keys.Next(key)) {
            unscripted = true;
            return tell(SafeAnswer(box), " (end of input)");
        }
        if (key.code == Key::kInterrupt) {
            m_interrupted = true;
            return tell(SafeAnswer(box), " (interrupted)");
        }
        if (Follow(key)) {
            Draw(m_dialog, &box);
            continue;
        }
        int answer = 0;
        if (key.code == Key::kEnter) answer = box.defaultId;
        for (int id : box.buttonIds) {
            for (const ButtonKey& b : kButtonKeys) {
                if (b.id != id) continue;
                if (key.code == Key::kChar && towlower(key.ch) == b.letter) answer = id;
                if (key.code == Key::kEscape && id == IDCANCEL) answer = id;
            }
        }
        if (key.code == Key::kEscape && answer == 0 && box.buttonIds.size() == 1) answer = box.buttonIds[0];
        if (answer != 0) return tell(answer, "");
    }
}

bool ConsoleResponder::DriveDialog(HWND dialog, UiDriver& driver) {
    m_dialog = dialog;
    if (m_interrupted) {
        CancelDialog(dialog);
        return false;
    }
    Draw(dialog, nullptr);
    Key key;
    if (!m_keys.Next(key)) {
        if (!m_screen->InPlace()) m_out << "(end of input: Cancel)\n" << std::flush;
        m_told.push_back(OneLine(win32::WindowText(dialog)) + ": cancelled at the end of input");
        driver.CancelUnscripted(dialog);
        return false;
    }
    if (key.code == Key::kInterrupt) {
        m_interrupted = true;
        m_told.push_back(OneLine(win32::WindowText(dialog)) + ": cancelled (interrupted)");
        CancelDialog(dialog);
        return false;
    }
    // Drawn again at the new size as the driver comes back.
    if (!Follow(key)) HandleKey(dialog, key);
    return true;
}

bool ConsoleResponder::Follow(const Key& key) {
    if (!m_screen->Follow(key)) return false;
    m_laidOut = NULL;  // the columns fit the new width
    return true;
}

void ConsoleResponder::HandleKey(HWND dialog, const Key& key) {
    HWND list = ::GetDlgItem(dialog, IDC_CITY_LIST);
    HWND focus = ::GetFocus();
    bool onButton = focus != NULL && ::GetParent(focus) == dialog && IsButtonClass(focus);
    bool typing = key.code == Key::kChar || key.code == Key::kBackspace;
    if (!typing) m_typed = Typed();
    switch (key.code) {
    case Key::kTab:
    case Key::kBackTab:
        ::SendMessageW(dialog, WM_NEXTDLGCTL, key.code == Key::kBackTab, FALSE);
        return;
    case Key::kEscape:
        if (!PressButton(dialog, IDCANCEL)) ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    case Key::kUp: MoveBy(dialog, -1); return;
    case Key::kDown: MoveBy(dialog, 1); return;
    case Key::kPageUp: MoveBy(dialog, -m_pageRows); return;
    case Key::kPageDown: MoveBy(dialog, m_pageRows); return;
    case Key::kHome:
    case Key::kEnd:
        // The list's own keyboard handling moves the selection, as a person's key would.
        if (list != NULL) ::SendMessageW(list, WM_KEYDOWN, key.code == Key::kHome ? VK_HOME : VK_END, 0);
        return;
    case Key::kEnter:
        if (onButton) {
            ::SendMessageW(focus, BM_CLICK, 0, 0);
        } else if (list != NULL) {
            TapRow(dialog, static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED)), NM_CLICK);
        }
        return;
    case Key::kBackspace:
        if (!m_typed.text.empty()) m_typed.text.pop_back();
        Find(dialog);
        return;
    case Key::kChar:
        if (key.ch == L' ' && (onButton || m_typed.text.empty())) {
            if (onButton) ::SendMessageW(focus, BM_CLICK, 0, 0);
            return;
        }
        m_typed.text += key.ch;
        Find(dialog);
        return;
    case Key::kNone:
    case Key::kDelete:
    case Key::kRefresh:
    case Key::kControl:
    case Key::kInterrupt:
    case Key::kResize:
        return;
    }
}

void ConsoleResponder::Find(HWND dialog) {
    if (m_typed.text.empty()) {
        m_typed = Typed();
        return;
    }
    int row = FindRowForTyping(ReadDialogState(dialog), m_typed.text);
    m_typed.found = row >= 0;
    // Nothing has the letters: the selection stays where it was.
    if (row >= 0) SelectRow(dialog, row);
}

void ConsoleResponder::MoveBy(HWND dialog, int rows) {
    HWND list = ::GetDlgItem(dialog, IDC_CITY_LIST);
    if (list == NULL) return;
    // One key at a time through the list itself, so the dialog hears of each move.
    for (int i = 0; i < std::abs(rows); ++i) ::SendMessageW(list, WM_KEYDOWN, rows < 0 ? VK_UP : VK_DOWN, 0);
}
