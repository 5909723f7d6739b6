// A multi-line edit's font made smaller until the edit shows the whole of its text.
#include "dialog/EditTextFit.h"

#include <cstdlib>

namespace {

// Every line of the edit's text within its formatting rectangle, with the font it has.
bool ShowsEveryLine(CEdit& edit, HFONT hFont) {
    RECT format = {0, 0, 0, 0};
    edit.SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    TEXTMETRICW tm;
    ZeroMemory(&tm, sizeof(tm));
    HDC hDC = ::GetDC(edit.m_hWnd);
    HGDIOBJ hOldFont = ::SelectObject(hDC, hFont);
    ::GetTextMetricsW(hDC, &tm);
    ::SelectObject(hDC, hOldFont);
    ::ReleaseDC(edit.m_hWnd, hDC);
    // The edit's lines are as high as the font's cells.
    return edit.GetLineCount() * tm.tmHeight <= format.bottom - format.top;
}

void SetFont(CEdit& edit, HFONT hFont) { edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE); }

}  // namespace

int FitEditFontToText(CEdit& edit, const CFont& baseFont, CFont& fittedFont, int nMinHeight) {
    LOGFONTW lf;
    ZeroMemory(&lf, sizeof(lf));
    ::GetObjectW(baseFont.GetSafeHandle(), sizeof(lf), &lf);
    // A negative height is the characters' height: the steps keep its sign.
    const LONG nSign = lf.lfHeight < 0 ? -1 : 1;
    SetFont(edit, baseFont);
    fittedFont.DeleteObject();
    HFONT hFont = baseFont;
    while (std::labs(lf.lfHeight) > nMinHeight && !ShowsEveryLine(edit, hFont)) {
        lf.lfHeight -= nSign;
        CFont smaller;
        if (!smaller.CreateFontIndirect(&lf)) break;
        SetFont(edit, smaller);
        fittedFont.Attach(smaller.Detach());
        hFont = fittedFont;
    }
    edit.Invalidate();
    return static_cast<int>(std::labs(lf.lfHeight));
}
