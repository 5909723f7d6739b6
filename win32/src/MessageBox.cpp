/*
 * Describes a message box on screen as plain values by probing its child controls, and turns
 * button ids into words. ReadMessageBox gathers the owner, the texts, the icon and the ids of the
 * buttons that exist, then names the button set from those ids and picks the default among them.
 * IsMessageBoxWindow tells a message box from other dialogs by its text control, and the owner is
 * sorted by the same test.
 */
#include "win32/MessageBox.h"

#include "win32/Window.h"

namespace win32 {

namespace {

const int kMessageTextId = 0xFFFF;  // the text of a message box
const int kButtonIds[] = {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDTRYAGAIN, IDCONTINUE};

std::string IconName(HWND box) {
    // The icon's static control: 1088 under Wine, 20 under Windows.
    HWND iconControl = ::GetDlgItem(box, 1088);
    if (iconControl == NULL) iconControl = ::GetDlgItem(box, 20);
    // The box hides the control when it has no icon; the box itself may not show yet.
    if (iconControl == NULL || !(::GetWindowLongW(iconControl, GWL_STYLE) & WS_VISIBLE)) return "none";
    HICON icon = reinterpret_cast<HICON>(::SendMessageW(iconControl, STM_GETICON, 0, 0));
    if (icon == NULL) return "none";
    // Standard icons loaded with a NULL instance are shared, so comparing handles identifies them
    // and none has to be destroyed.
    struct { LPCWSTR id; const char* name; } known[] = {
        {IDI_HAND, "error"}, {IDI_EXCLAMATION, "warning"}, {IDI_QUESTION, "question"}, {IDI_ASTERISK, "information"}};
    for (const auto& k : known)
        if (icon == ::LoadIconW(NULL, k.id)) return k.name;
    return "other";
}

std::string ButtonsName(const std::vector<int>& ids) {
    auto has = [&](int id) {
        for (int i : ids)
            if (i == id) return true;
        return false;
    };
    // The sets overlap, so the order of the tests matters: with IDOK and IDCANCEL both present,
    // testing IDOK alone first would answer "ok".
    if (has(IDYES) && has(IDNO)) return has(IDCANCEL) ? "yesnocancel" : "yesno";
    if (has(IDABORT) && has(IDRETRY) && has(IDIGNORE)) return "abortretryignore";
    if (has(IDRETRY) && has(IDCANCEL)) return "retrycancel";
    if (has(IDCANCEL) && has(IDTRYAGAIN) && has(IDCONTINUE)) return "canceltrycontinue";
    if (has(IDOK) && has(IDCANCEL)) return "okcancel";
    if (has(IDOK)) return "ok";
    return "other";
}

}  // namespace

bool IsDialogClassWindow(HWND hwnd) { return ClassName(hwnd) == L"#32770"; }

bool IsMessageBoxWindow(HWND hwnd) {
    return IsDialogClassWindow(hwnd) && ::GetDlgItem(hwnd, kMessageTextId) != NULL;
}

MessageBoxInfo ReadMessageBox(HWND box, HWND mainWindow) {
    MessageBoxInfo info;
    HWND owner = ::GetWindow(box, GW_OWNER);
    if (owner == NULL) info.owner = "none";
    else if (owner == mainWindow) info.owner = "calendar";
    else if (IsDialogClassWindow(owner) && !IsMessageBoxWindow(owner)) info.owner = "dialog";
    else info.owner = "other";
    info.caption = WindowText(box);
    info.text = WindowText(::GetDlgItem(box, kMessageTextId));
    info.icon = IconName(box);
    for (int id : kButtonIds)
        if (::GetDlgItem(box, id) != NULL) info.buttonIds.push_back(id);
    info.buttons = ButtonsName(info.buttonIds);
    // The default button is the one drawn as default once the box shows (Wine's boxes
    // answer DM_GETDEFID with IDOK whatever their buttons).
    info.defaultId = info.buttonIds.empty() ? IDOK : info.buttonIds.front();
    LRESULT defId = ::SendMessageW(box, DM_GETDEFID, 0, 0);
    // An id that is not among the box's buttons is ignored: a Yes/No box answering IDOK keeps
    // IDYES, the first found, until the styles are read below.
    for (int id : info.buttonIds) {
        if (HIWORD(defId) == DC_HASDEFID && LOWORD(defId) == id) info.defaultId = id;
    }
    for (int id : info.buttonIds) {
        // The button type is a number in the low bits, not a flag, so it is masked out before
        // comparing. This check runs last and overrides the earlier answers.
        if ((::GetWindowLongW(::GetDlgItem(box, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) info.defaultId = id;
    }
    return info;
}

std::string AnswerName(int id) {
    switch (id) {
    case IDOK: return "ok";
    case IDCANCEL: return "cancel";
    case IDABORT: return "abort";
    case IDRETRY: return "retry";
    case IDIGNORE: return "ignore";
    case IDYES: return "yes";
    case IDNO: return "no";
    case IDTRYAGAIN: return "tryagain";
    case IDCONTINUE: return "continue";
    // MessageBox returns 0 when it fails, so no button was chosen.
    case 0: return "none";
    default: return std::to_string(id);
    }
}

}  // namespace win32
