// The zone text's edit, the size of the dialog's zone box: its font made smaller until
// the whole text shows, and never a font of its deleted.
#include "dialog/EditTextFit.h"

#include <gtest/gtest.h>

#include <string>

#include "GdiObjects.h"

namespace {

class EditTextFitTest : public testing::Test {
protected:
    void SetUp() override {
        // The zone box of the 240-pixel dialog, in pixels.
        HWND hWnd = ::CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_MULTILINE | ES_READONLY, 0, 0, 138, 37, NULL,
                                      NULL, NULL, NULL);
        ASSERT_NE(HWND(NULL), hWnd);
        ASSERT_TRUE(m_edit.Attach(hWnd));
        LOGFONTW lf;
        ZeroMemory(&lf, sizeof(lf));
        lf.lfHeight = 13;
        lstrcpyW(lf.lfFaceName, L"Tahoma");
        ASSERT_TRUE(m_base.CreateFontIndirect(&lf));
    }
    void TearDown() override { ::DestroyWindow(m_edit.Detach()); }

    HFONT EditFont() { return reinterpret_cast<HFONT>(m_edit.SendMessage(WM_GETFONT)); }

    // Where the edit draws the text's last character: within its formatting rectangle.
    bool LastCharacterShows() {
        int nLength = m_edit.GetWindowTextLength();
        if (nLength == 0) return true;
        LRESULT nPos = m_edit.SendMessage(EM_POSFROMCHAR, nLength - 1);
        RECT format = {0, 0, 0, 0};
        m_edit.SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        TEXTMETRICW tm;
        HDC hDC = ::GetDC(m_edit.m_hWnd);
        HGDIOBJ hOld = ::SelectObject(hDC, EditFont());
        ::GetTextMetricsW(hDC, &tm);
        ::SelectObject(hDC, hOld);
        ::ReleaseDC(m_edit.m_hWnd, hDC);
        return m_edit.SendMessage(EM_GETFIRSTVISIBLELINE) == 0 && static_cast<short>(HIWORD(nPos)) >= 0 &&
               static_cast<short>(HIWORD(nPos)) + tm.tmHeight <= format.bottom;
    }

    CEdit m_edit;
    CFont m_base;
    CFont m_fitted;
};

}  // namespace

TEST_F(EditTextFitTest, TheLargestFontAtWhichTheWholeTextShows) {
    const struct {
        const wchar_t* text;
        bool baseFont;  // the text shows whole in the base font
    } cases[] = {
        {L"", true},
        {L"Lima time", true},
        {L"Hawaii, Tahiti and the Cook Islands", true},
        {L"Japan, Palau, Timor-Leste and eastern Indonesia", false},
        {L"Western Europe: Germany, Italy, the Netherlands, Switzerland, Austria, Scandinavia", false},
    };
    for (const auto& c : cases) {
        m_edit.SetWindowText(c.text);
        int nHeight = FitEditFontToText(m_edit, m_base, m_fitted, 9);
        std::string what(c.text, c.text + wcslen(c.text));
        EXPECT_TRUE(LastCharacterShows()) << what;
        EXPECT_EQ(c.baseFont, nHeight == 13) << what;
        EXPECT_EQ(c.baseFont, m_fitted.GetSafeHandle() == NULL) << what;
        EXPECT_EQ(c.baseFont ? static_cast<HFONT>(m_base) : static_cast<HFONT>(m_fitted), EditFont()) << what;
        if (c.baseFont) continue;
        LOGFONTW lf;
        ::GetObjectW(EditFont(), sizeof(lf), &lf);
        EXPECT_EQ(nHeight, lf.lfHeight) << what;
        EXPECT_STREQ(L"Tahoma", lf.lfFaceName);
        // One step larger, it would be cut.
        CFont larger;
        lf.lfHeight++;
        ASSERT_TRUE(larger.CreateFontIndirect(&lf));
        m_edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(larger)), FALSE);
        EXPECT_FALSE(LastCharacterShows()) << what;
        m_edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_fitted)), FALSE);
    }
}

TEST_F(EditTextFitTest, ATextTooLongForAnyFontGetsTheSmallestAndAShortOneTheBaseAgain) {
    const LONG nLiveBefore = LiveGdiObjects();
    m_edit.SetWindowText(std::wstring(40, L' ').append(300, L'W').c_str());
    EXPECT_EQ(9, FitEditFontToText(m_edit, m_base, m_fitted, 9));
    EXPECT_EQ(static_cast<HFONT>(m_fitted), EditFont());
    EXPECT_EQ(nLiveBefore + 1, LiveGdiObjects());  // one fitted font, the steps' deleted

    m_edit.SetWindowText(L"Lima time");
    EXPECT_EQ(13, FitEditFontToText(m_edit, m_base, m_fitted, 9));
    EXPECT_EQ(static_cast<HFONT>(m_base), EditFont());
    EXPECT_EQ(HGDIOBJ(NULL), m_fitted.GetSafeHandle());
    EXPECT_EQ(nLiveBefore, LiveGdiObjects());
}
