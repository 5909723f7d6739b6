// Dialog template 129 as compiled into Tarvix.dll, read back byte by byte.
#include "AddinFile.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ordinals by which a template names the predefined window classes instead of spelling them out.
const WORD kButton = 0x80;
const WORD kEdit = 0x81;
const WORD kStatic = 0x82;

// A name or ordinal field of a template: nothing, an ordinal, or a string.
struct NameOrOrdinal {
    // The defaults describe an absent field, which equals Text(L""). The tests use that to check
    // for no menu and for the default dialog class.
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::wstring text;

    bool operator==(const NameOrOrdinal& other) const {
        return isOrdinal == other.isOrdinal && ordinal == other.ordinal && text == other.text;
    }
};

NameOrOrdinal Ordinal(WORD ordinal) {
    NameOrOrdinal n;
    n.isOrdinal = true;
    n.ordinal = ordinal;
    return n;
}

NameOrOrdinal Text(const wchar_t* text) {
    NameOrOrdinal n;
    n.text = text;
    return n;
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameOrOrdinal. std::hex sticks to a stream, hence the return to std::dec.
void PrintTo(const NameOrOrdinal& n, std::ostream* os) {
    if (n.isOrdinal) *os << "ordinal 0x" << std::hex << n.ordinal << std::dec;
    else *os << "\"" << std::string(n.text.begin(), n.text.end()) << "\"";
}

struct Control {
    WORD id = 0;
    NameOrOrdinal cls;
    NameOrOrdinal text;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    WORD extraBytes = 0;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu;
    NameOrOrdinal cls;
    std::wstring caption;
    // The point size and the face stay 0 and empty unless the style has DS_SETFONT.
    WORD pointSize = 0;
    std::wstring face;
    std::vector<Control> controls;
};

// Reads a DLGTEMPLATE (not the extended form) and its DLGITEMTEMPLATEs; every read is
// checked against the resource's size.
class TemplateReader {
public:
    // The reader borrows the bytes and copies what it needs into the result, so they have to stay
    // mapped only while Read runs.
    TemplateReader(const BYTE* data, DWORD size) : m_data(data), m_size(size) {}

    // Returns false as soon as a field would run past the end, and dlg then holds whatever was
    // read up to that point. One reader serves one Read, since m_at is not set back.
    bool Read(DialogTemplate& dlg) {
        WORD count = 0;
        // The order of the operands is the order of the fields in the resource, because each call
        // moves m_at on. Reordering them would shift every later value.
        if (!Dword(dlg.style) || !Dword(dlg.exStyle) || !Word(count) || !Short(dlg.x) || !Short(dlg.y) ||
            !Short(dlg.cx) || !Short(dlg.cy) || !Name(dlg.menu) || !Name(dlg.cls) || !String(dlg.caption))
            return false;
        // The font fields exist only when the style announces them. Reading them regardless would
        // consume bytes of the first item.
        if ((dlg.style & DS_SETFONT) && (!Word(dlg.pointSize) || !String(dlg.face))) return false;
        for (WORD i = 0; i < count; ++i) {
            Control c;
            // Strings can end on an odd word: from 62 this gives 65 & ~3 = 64, while 64 stays 64.
            // The first item is aligned as well.
            m_at = (m_at + 3) & ~3u;  // each item starts on a DWORD boundary
            if (!Dword(c.style) || !Dword(c.exStyle) || !Short(c.x) || !Short(c.y) || !Short(c.cx) || !Short(c.cy) ||
                !Word(c.id) || !Name(c.cls) || !Name(c.text) || !Word(c.extraBytes))
                return false;
            // The creation data is skipped without a check here. If it overruns, the next item's
            // read fails, or for the last item the final comparison does.
            m_at += c.extraBytes;
            dlg.controls.push_back(c);
        }
        return m_at <= m_size;
    }

private:
    bool Word(WORD& value) {
        // The other typed reads end up here, so this is their bounds check. A failed read leaves
        // m_at and value untouched.
        if (m_at + 2 > m_size) return false;
        // Little-endian: the bytes 0x81 0x00 give 0x0081. Assembling it by bytes also avoids any
        // demand on the alignment of the data.
        value = static_cast<WORD>(m_data[m_at] | (m_data[m_at + 1] << 8));
        m_at += 2;
        return true;
    }
    bool Short(short& value) {
        WORD w = 0;
        if (!Word(w)) return false;
        // Coordinates are signed, so 0xFFFF is read as -1.
        value = static_cast<short>(w);
        return true;
    }
    bool Dword(DWORD& value) {
        WORD low = 0, high = 0;
        if (!Word(low) || !Word(high)) return false;
        value = low | (static_cast<DWORD>(high) << 16);
        return true;
    }
    // Reads up to and including the zero word. An empty string is that single word, and a string
    // without one fails at the end of the resource.
    bool String(std::wstring& text) {
        text.clear();
        for (;;) {
            WORD unit = 0;
            if (!Word(unit)) return false;
            if (unit == 0) return true;
            text.push_back(static_cast<wchar_t>(unit));
        }
    }
    // The first word is only peeked at, since it may be the marker 0xFFFF or already the first
    // character. FFFF 0080 gives ordinal 0x80; any other start is left for String to read again,
    // and a lone 0000 becomes empty text.
    bool Name(NameOrOrdinal& name) {
        WORD first = 0;
        if (m_at + 2 > m_size) return false;
        first = static_cast<WORD>(m_data[m_at] | (m_data[m_at + 1] << 8));
        if (first == 0xFFFF) {
            m_at += 2;
            name.isOrdinal = true;
            return Word(name.ordinal);
        }
        return String(name.text);
    }

    const BYTE* m_data;
    DWORD m_size;
    DWORD m_at = 0;
};

class DialogTemplateTest : public ::testing::Test {
protected:
    // Runs anew for each test, as googletest builds a fresh fixture every time. A failed ASSERT
    // here keeps the test body from running on a half-read template.
    void SetUp() override {
        ASSERT_TRUE(m_file.Loaded()) << "cannot load " << m_file.Path();
        HRSRC resource = ::FindResourceW(m_file.Module(), MAKEINTRESOURCEW(129), RT_DIALOG);
        ASSERT_NE(resource, (HRSRC)NULL) << "no dialog 129";
        DWORD size = ::SizeofResource(m_file.Module(), resource);
        const BYTE* data = static_cast<const BYTE*>(::LockResource(::LoadResource(m_file.Module(), resource)));
        ASSERT_NE(data, nullptr);
        // Guards the four bytes that the next check indexes directly.
        ASSERT_GE(size, 4u);
        // The extended form begins with version 1 and signature 0xFFFF.
        ASSERT_FALSE(data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF) << "a DLGTEMPLATEEX";
        ASSERT_TRUE(TemplateReader(data, size).Read(m_dlg)) << "the template runs past its resource";
    }

    AddinFile m_file;
    DialogTemplate m_dlg;
};

TEST_F(DialogTemplateTest, IsAModalPopUpWithItsCaptionAndFont) {
    // The number and the names check each other: 0x80000000 for WS_POPUP, 0x00C00000 for
    // WS_CAPTION, 0x80 for DS_MODALFRAME and 0x40 for DS_SETFONT.
    EXPECT_EQ(m_dlg.style, 0x80C000C0u);
    EXPECT_EQ(m_dlg.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT));
    EXPECT_EQ(m_dlg.exStyle, 0u);
    EXPECT_EQ(m_dlg.x, 0);
    EXPECT_EQ(m_dlg.y, 0);
    EXPECT_EQ(m_dlg.cx, 139);
    EXPECT_EQ(m_dlg.cy, 154);
    EXPECT_EQ(m_dlg.menu, Text(L"")) << "a menu";
    EXPECT_EQ(m_dlg.cls, Text(L"")) << "not the default dialog class";
    EXPECT_EQ(m_dlg.caption, L"Tarvix");
    EXPECT_EQ(m_dlg.pointSize, 8);
    EXPECT_EQ(m_dlg.face, L"System");
}

// Order matters beyond layout: the dialog manager creates the controls in this sequence, and the
// Tab key follows it.
TEST_F(DialogTemplateTest, HasTheNineControlsInTemplateOrder) {
    struct Expected {
        WORD id;
        NameOrOrdinal cls;
        const wchar_t* text;  // nullptr: the notice, whose wording is ours
        short x, y, cx, cy;
        DWORD style;
    } expected[] = {
        {1000, Text(L"SysListView32"), L"List1", 3, 14, 133, 97, 0x50810015},
        {1002, Ordinal(kButton), L"OK", 84, 138, 21, 12, 0x50010001},
        {IDCANCEL, Ordinal(kButton), L"Cancel", 108, 138, 28, 12, 0x50010000},
        {1003, Ordinal(kStatic), L"Tap target city and push OK button below", 3, 3, 135, 8, 0x50000001},
        {1001, Ordinal(kEdit), L"", 3, 113, 79, 23, 0x50000804},
        {1005, Ordinal(kStatic), nullptr, 3, 138, 80, 8, 0x50020000},
        {1004, Ordinal(kStatic), L"V.1.2.3", 3, 144, 61, 8, 0x50020001},
        {1006, Ordinal(kButton), L"DST Target", 84, 125, 52, 10, 0x50010023},
        {1007, Ordinal(kButton), L"DST Source", 83, 115, 53, 10, 0x50010023},
    };
    // Has to be fatal, because the loop uses the same index for both lists.
    ASSERT_EQ(m_dlg.controls.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < m_dlg.controls.size(); ++i) {
        const Control& c = m_dlg.controls[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(::testing::Message() << "control " << i << ", id " << e.id);
        EXPECT_EQ(c.id, e.id);
        if (e.cls.isOrdinal) {
            EXPECT_EQ(c.cls, e.cls);
        } else {
            // windres writes class names in capitals; the system looks classes up without
            // regard to case.
            EXPECT_FALSE(c.cls.isOrdinal);
            // The lengths of -1 mean that both strings are null-terminated, and TRUE asks for the
            // comparison to ignore case.
            EXPECT_EQ(::CompareStringOrdinal(c.cls.text.c_str(), -1, e.cls.text.c_str(), -1, TRUE), CSTR_EQUAL)
                << std::string(c.cls.text.begin(), c.cls.text.end());
        }
        if (e.text != nullptr) {
            EXPECT_EQ(c.text, Text(e.text));
        } else {
            // One short line that says what the add-in does.
            EXPECT_FALSE(c.text.isOrdinal);
            EXPECT_FALSE(c.text.text.empty());
            EXPECT_EQ(c.text.text.find_first_of(L"\r\n"), std::wstring::npos);
        }
        EXPECT_EQ(c.x, e.x);
        EXPECT_EQ(c.y, e.y);
        EXPECT_EQ(c.cx, e.cx);
        EXPECT_EQ(c.cy, e.cy);
        EXPECT_EQ(c.style, e.style);
        EXPECT_EQ(c.style & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
        EXPECT_EQ(c.exStyle, 0u);
        EXPECT_EQ(c.extraBytes, 0);
    }
}

// index is the position in the template, not the control's id. For the list at 0, the border, tab
// stop and list-view bits add up to 0x00810015; with WS_CHILD and WS_VISIBLE, 0x50000000, that is
// the 0x50810015 of the test above.
TEST_F(DialogTemplateTest, StylesSayWhatEachControlIs) {
    struct Bits {
        size_t index;
        DWORD bits;
    } bits[] = {
        {0, WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SORTASCENDING},
        {1, WS_TABSTOP | BS_DEFPUSHBUTTON},
        {2, WS_TABSTOP | BS_PUSHBUTTON},
        {3, SS_CENTER},
        {4, ES_MULTILINE | ES_READONLY},
        {5, WS_GROUP | SS_LEFT},
        {6, WS_GROUP | SS_CENTER},
        {7, WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFTTEXT},
        {8, WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFTTEXT},
    };
    // Keeps the fixed indexes 0 to 8 below within the vector.
    ASSERT_EQ(m_dlg.controls.size(), 9u);
    for (const Bits& b : bits)
        EXPECT_EQ(m_dlg.controls[b.index].style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE) | b.bits) << b.index;
    // The zone text has no border and takes no tab stop.
    EXPECT_EQ(m_dlg.controls[4].style & (WS_BORDER | WS_TABSTOP), 0u);
}

// Comparing whole lists makes an additional resource of either type fail, not just a missing one.
TEST(AddinResources, OneDialogAndOneVersionBlock) {
    AddinFile file;
    ASSERT_TRUE(file.Loaded()) << "cannot load " << file.Path();
    EXPECT_EQ(file.ResourceIds(RT_DIALOG), std::vector<std::wstring>({L"#129"}));
    EXPECT_EQ(file.ResourceIds(RT_VERSION), std::vector<std::wstring>({L"#1"}));
}

}  // namespace
