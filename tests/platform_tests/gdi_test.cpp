// GDI wrappers own what they hold: the count of live objects shows it, and the handles go.
#include <afxwin.h>
#include <gtest/gtest.h>

#include "GdiObjects.h"

namespace {

// Zeroes leave everything but height and face to the defaults. A positive height asks for the
// height of the character cell, not of the letters.
LOGFONTW TahomaLogFont() {
    LOGFONTW lf = {};
    lf.lfHeight = 13;
    wcscpy(lf.lfFaceName, L"Tahoma");
    return lf;
}

}  // namespace

TEST(CGdiObject, WrappersDeleteWhatTheyHold) {
    LONG nBase = LiveGdiObjects();
    HGDIOBJ hBrush = NULL, hFont = NULL;
    {
        CBrush brush;
        CFont font;
        EXPECT_EQ(nullptr, brush.GetSafeHandle());
        ASSERT_TRUE(brush.CreateSolidBrush(RGB(1, 2, 3)));
        LOGFONTW lf = TahomaLogFont();
        ASSERT_TRUE(font.CreateFontIndirect(&lf));
        EXPECT_EQ(nBase + 2, LiveGdiObjects());
        hBrush = brush.GetSafeHandle();
        hFont = font.GetSafeHandle();
        EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), ::GetObjectType(hBrush));
        EXPECT_EQ(static_cast<DWORD>(OBJ_FONT), ::GetObjectType(hFont));
        LOGBRUSH lb = {};
        ::GetObjectW(static_cast<HBRUSH>(brush), sizeof(lb), &lb);
        EXPECT_EQ(RGB(1, 2, 3), lb.lbColor);
        LOGFONTW got = {};
        ::GetObjectW(static_cast<HFONT>(font), sizeof(got), &got);
        EXPECT_EQ(13, got.lfHeight);
        EXPECT_STREQ(L"Tahoma", got.lfFaceName);
    }
    EXPECT_EQ(nBase, LiveGdiObjects());
    EXPECT_EQ(0u, ::GetObjectType(hBrush));
    EXPECT_EQ(0u, ::GetObjectType(hFont));
}

TEST(CGdiObject, AttachDetachAndDelete) {
    LONG nBase = LiveGdiObjects();
    CBrush brush;
    EXPECT_FALSE(brush.DeleteObject());
    EXPECT_FALSE(brush.Attach(NULL));
    EXPECT_FALSE(CFont().CreateFontIndirect(NULL));
    EXPECT_EQ(nBase, LiveGdiObjects());

    // A second object replaces the first, which is deleted.
    ASSERT_TRUE(brush.CreateSolidBrush(RGB(0, 0, 0)));
    HGDIOBJ hFirst = brush.GetSafeHandle();
    ASSERT_TRUE(brush.CreateSolidBrush(RGB(9, 9, 9)));
    EXPECT_EQ(0u, ::GetObjectType(hFirst));
    EXPECT_EQ(nBase + 1, LiveGdiObjects());

    // Detached, the handle lives on and is the caller's: the wrapper no longer deletes it.
    HGDIOBJ hDetached = brush.Detach();
    EXPECT_EQ(nullptr, brush.GetSafeHandle());
    EXPECT_FALSE(brush.DeleteObject());
    EXPECT_EQ(nBase + 1, LiveGdiObjects());
    EXPECT_EQ(static_cast<DWORD>(OBJ_BRUSH), ::GetObjectType(hDetached));
    EXPECT_TRUE(brush.Attach(hDetached));
    EXPECT_TRUE(brush.DeleteObject());
    EXPECT_EQ(nBase, LiveGdiObjects());
    EXPECT_EQ(0u, ::GetObjectType(hDetached));
}

TEST(CDC, BorrowsTheDeviceContext) {
    HDC hdc = ::CreateCompatibleDC(NULL);
    {
        CDC dc(hdc);
        EXPECT_EQ(hdc, dc.GetSafeHdc());
        dc.SetBkColor(RGB(4, 5, 6));
        // Setting a colour returns the one before it, so this call reads 4, 5, 6 back while it
        // stores 7, 8, 9, the value found on the raw context below.
        EXPECT_EQ(RGB(4, 5, 6), dc.SetBkColor(RGB(7, 8, 9)));
        dc.SetTextColor(RGB(1, 1, 1));
        EXPECT_EQ(RGB(1, 1, 1), ::GetTextColor(hdc));
    }
    // The context outlives its wrapper with its colours unchanged; whoever created it still has to
    // delete it.
    EXPECT_EQ(static_cast<DWORD>(OBJ_MEMDC), ::GetObjectType(hdc));
    EXPECT_EQ(RGB(7, 8, 9), ::GetBkColor(hdc));
    ::DeleteDC(hdc);
}
