// CFile: every handle opened is closed, and the open modes do what they say.
#include <afx.h>
#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"

namespace {

// A file that cannot be opened gives "<missing>", which differs from the empty string of an empty
// file. The text is cut to the number of bytes really read.
std::string ReadAll(const std::wstring& path) {
    CFile file;
    if (!file.Open(path.c_str(), CFile::modeRead)) return "<missing>";
    std::string text(static_cast<size_t>(file.GetLength()), '\0');
    UINT nRead = file.Read(&text[0], static_cast<UINT>(text.size()));
    text.resize(nRead);
    return text;
}

// Returns void because the ASSERT macros need it. The file closes at the end of the function, so
// the caller can reopen the path at once.
void WriteAll(const std::wstring& path, const std::string& text) {
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    ASSERT_TRUE(file.Write(text.data(), static_cast<UINT>(text.size())));
}

}  // namespace

TEST(CFile, EveryHandleOpenedIsClosed) {
    TempFolder dir;
    std::wstring first = dir.Write(L"first.txt", "abc");
    std::wstring second = dir.Write(L"second.txt", "def");
    {
        CFile a, b, missing;
        EXPECT_TRUE(a.Open(first.c_str(), CFile::modeRead));
        EXPECT_FALSE(NoHandleOpenOn(first));
        EXPECT_TRUE(b.Open(first.c_str(), CFile::modeRead | CFile::shareDenyNone));
        EXPECT_FALSE(missing.Open(dir.File(L"absent.txt").c_str(), CFile::modeRead));
        EXPECT_FALSE(missing.IsOpen());
        b.Close();
        b.Close();
        EXPECT_FALSE(b.IsOpen());
        EXPECT_FALSE(NoHandleOpenOn(first));  // a's handle
        // Opening again closes the handle held before.
        EXPECT_TRUE(a.Open(second.c_str(), CFile::modeRead));
        EXPECT_TRUE(NoHandleOpenOn(first));
        EXPECT_FALSE(NoHandleOpenOn(second));
    }
    EXPECT_TRUE(NoHandleOpenOn(second));
}

TEST(CFile, OpenModes) {
    // Each case starts from "hello". Writing two bytes over it gives "XYllo", or "XY" alone if
    // opening emptied the file.
    struct Case {
        const char* name;
        UINT nFlags;
        bool bOpens;
        const char* afterWrite;  // contents after writing "XY" at the start
    } cases[] = {
        {"read only", CFile::modeRead, true, "hello"},
        {"write", CFile::modeWrite, true, "XYllo"},
        {"create truncates", CFile::modeCreate | CFile::modeWrite, true, "XY"},
        {"create keeps with no-truncate", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite, true,
         "XYllo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        std::wstring path = dir.File(L"modes.txt");
        WriteAll(path, "hello");
        {
            // The inner block closes the file before ReadAll opens it again.
            CFile file;
            ASSERT_EQ(c.bOpens, file.Open(path.c_str(), c.nFlags) != FALSE);
            // The result is not checked because the read-only case expects the write to change
            // nothing.
            file.Write("XY", 2);
        }
        EXPECT_EQ(c.afterWrite, ReadAll(path));
    }
    TempFolder dir;
    CFile file;
    // modeWrite alone does not create a file, so the same absent name fails here and opens on the
    // next line with modeCreate.
    EXPECT_FALSE(file.Open(dir.File(L"new.txt").c_str(), CFile::modeWrite));
    EXPECT_TRUE(file.Open(dir.File(L"new.txt").c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
}

TEST(CFile, SeekReadAndLength) {
    TempFolder dir;
    std::wstring path = dir.File(L"seek.txt");
    WriteAll(path, "0123456789");
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    EXPECT_EQ(10u, file.GetLength());
    EXPECT_EQ(4u, file.Seek(4, CFile::begin));
    // Four zeroed bytes leave a terminator after the three that are read, so the array can be
    // compared as a string.
    char sz[4] = {};
    EXPECT_EQ(3u, file.Read(sz, 3));
    EXPECT_STREQ("456", sz);
    // One byte before the end of ten is position 9. The next read asks for three bytes and gets
    // the one left, and the read after that gets 0, which marks the end of the file.
    EXPECT_EQ(9u, file.Seek(-1, CFile::end));
    EXPECT_EQ(1u, file.Read(sz, 3));
    EXPECT_EQ(0u, file.Read(sz, 3));
    EXPECT_EQ(10u, file.SeekToEnd());
}
