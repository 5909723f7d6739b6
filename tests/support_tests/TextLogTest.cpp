// WideToAnsi and the log file's exact bytes.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <string>

#include "AddinCopy.h"
#include "TempFolder.h"
#include "support/TextLog.h"

namespace {

// Compares the log byte for byte with what WideToAnsi and WriteLog should leave in it, since a
// failed conversion reports itself there too. LogTest deletes the file and sets g_bFirstLogWrite
// before its tests, which stands for a newly loaded module; a test that needs an older log plants
// it with WriteRawLog. ReadLog then returns the whole file, so a separator too many or too few
// shows up.
std::wstring LogPath() { return BinFolder() + L"\\" + AfxGetAppName() + L".log"; }

// A log that cannot be opened gives "<missing>", which keeps it apart from a log that exists but
// is empty.
std::string ReadLog() {
    std::string bytes;
    HANDLE h = ::CreateFileW(LogPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                             OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    char buffer[4096];
    DWORD nRead = 0;
    while (::ReadFile(h, buffer, sizeof(buffer), &nRead, NULL) && nRead > 0) bytes.append(buffer, nRead);
    ::CloseHandle(h);
    return bytes;
}

// CREATE_ALWAYS replaces an earlier log. The flag g_bFirstLogWrite is left alone, so the next
// WriteLog still counts as the first of its load.
void WriteRawLog(const std::string& bytes) {
    HANDLE h = ::CreateFileW(LogPath().c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD nWritten = 0;
    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &nWritten, NULL);
    ::CloseHandle(h);
}

// Each test starts as a fresh load of the module would, with no log file.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::DeleteFileW(LogPath().c_str());
        g_bFirstLogWrite = TRUE;
    }
    void TearDown() override {
        EXPECT_TRUE(NoHandleOpenOn(LogPath()));
        ::DeleteFileW(LogPath().c_str());
    }
};

const char kSep[] = "--------\r\n";

}  // namespace

TEST(LogDirectory, IsTheModuleDirectory) {
    EXPECT_STREQ(GetLogDirectory(), BinFolder().c_str());
}

struct ConversionCase {
    const wchar_t* text;
    int length;
    int capacity;
    // The number of bytes written, or the negated Win32 error: -87 for an invalid parameter, -122
    // for a buffer that is too small.
    int result;
    const char* bytes;    // the buffer after a success, of which capacity + 2 bytes are checked
    const char* logged;   // the log afterwards
};

class Conversion : public LogTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(Conversion, WritesOnlyTheConvertedBytes) {
    ASSERT_EQ(::GetACP(), 1252u);
    const ConversionCase& c = GetParam();
    char buffer[16];
    // The filler shows which bytes were written. "12" with capacity 5 must leave "12#####": no
    // terminator is added, and the two bytes past the capacity stay as they were.
    memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(WideToAnsi(c.text, c.length, buffer, c.capacity), c.result);
    // After a failure the platform may have left part of the text in the buffer.
    if (c.bytes != nullptr) {
        EXPECT_EQ(std::string(buffer, c.capacity + 2), c.bytes);
    }
    // A success must not create the log at all, hence "<missing>" in those rows.
    EXPECT_EQ(ReadLog(), c.logged);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Conversion,
    ::testing::Values(
        ConversionCase{L"12", 2, 5, 2, "12#####", "<missing>"},
        ConversionCase{L"12345", 5, 5, 5, "12345##", "<missing>"},
        // The length decides, not a terminator.
        ConversionCase{L"1234", 2, 5, 2, "12#####", "<missing>"},
        ConversionCase{L"\u00e9:", 2, 5, 2, "\xe9:#####", "<missing>"},
        // A character the code page lacks takes the default character.
        ConversionCase{L"\u4e2d", 1, 5, 1, "?######", "<missing>"},
        // Empty text and text that needs more room fail whole and are logged.
        ConversionCase{L"", 0, 5, -87, nullptr, "Can't convert from Unicode to ANSI, code: 87"},
        ConversionCase{L"123456", 6, 5, -122, nullptr, "Can't convert from Unicode to ANSI, code: 122"},
        ConversionCase{L"12", 2, 1, -122, nullptr, "Can't convert from Unicode to ANSI, code: 122"},
        ConversionCase{L"12", 2, 0, -122, nullptr, "Can't convert from Unicode to ANSI, code: 122"},
        ConversionCase{L"12", -1, 5, -87, nullptr, "Can't convert from Unicode to ANSI, code: 87"},
        ConversionCase{nullptr, 2, 5, -87, nullptr, "Can't convert from Unicode to ANSI, code: 87"}));

// The separator needs both a first write of the load and a log that already has content. "first"
// goes into an empty file and gets none, so it is still due before "second"; once it is written
// the flag goes FALSE and "third" follows directly.
TEST_F(LogTest, SeparatorComesOncePerLoadBeforeTheFirstEntryIntoAFileThatIsNotEmpty) {
    WriteLog(L"first");
    EXPECT_EQ(ReadLog(), "first");
    WriteLog(L"second");
    EXPECT_EQ(ReadLog(), std::string("first") + kSep + "second");
    WriteLog(L"third");
    EXPECT_EQ(ReadLog(), std::string("first") + kSep + "secondthird");
    EXPECT_FALSE(g_bFirstLogWrite);

    // The next load appends to the existing log after one separator.
    g_bFirstLogWrite = TRUE;
    WriteLog(L"fourth");
    WriteLog(L"fifth");
    EXPECT_EQ(ReadLog(), std::string("first") + kSep + "secondthird" + kSep + "fourthfifth");
}

TEST_F(LogTest, EntriesAreConvertedToTheAnsiCodePage) {
    WriteLog(L"Z\u00fcrich \u20ac");
    EXPECT_EQ(ReadLog(), "Z\xfcrich \x80");
}

// The limit is 200 bytes for an entry: 200 letters are logged, 201 are dropped whole and error 122
// is logged instead. No second separator appears, because the first entry used it up.
TEST_F(LogTest, EntryThatDoesNotFitIsReplacedByTheConversionFailure) {
    WriteRawLog("old");
    WriteLog(std::wstring(200, L'a').c_str());
    EXPECT_EQ(ReadLog(), std::string("old") + kSep + std::string(200, 'a'));
    WriteLog(std::wstring(201, L'b').c_str());
    EXPECT_EQ(ReadLog(), std::string("old") + kSep + std::string(200, 'a') +
                             "Can't convert from Unicode to ANSI, code: 122");
}

TEST_F(LogTest, EmptyEntryIntoANewFileLeavesOnlyTheFailureEntry) {
    WriteLog(L"");
    EXPECT_EQ(ReadLog(), "Can't convert from Unicode to ANSI, code: 87");
    // No separator was written, so the flag is still set.
    EXPECT_TRUE(g_bFirstLogWrite);
}

TEST_F(LogTest, DueSeparatorIsWrittenEvenWhenTheEntryCannotBeConverted) {
    WriteRawLog("old");
    // The entry and the report of its failure together bring only one separator.
    WriteLog(L"");
    EXPECT_EQ(ReadLog(), std::string("old") + kSep + "Can't convert from Unicode to ANSI, code: 87");
}

TEST_F(LogTest, LogInUseDropsTheEntryAndKeepsTheFlag) {
    WriteRawLog("old");
    // Share mode 0 keeps others from opening the file until the handle is closed, so WriteLog
    // cannot get at it.
    HANDLE hLock = ::CreateFileW(LogPath().c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(hLock, INVALID_HANDLE_VALUE);
    WriteLog(L"dropped");
    ::CloseHandle(hLock);
    // Had the flag been cleared by the dropped entry, "kept" would follow "old" without a
    // separator.
    EXPECT_TRUE(g_bFirstLogWrite);
    EXPECT_EQ(ReadLog(), "old");
    WriteLog(L"kept");
    EXPECT_EQ(ReadLog(), std::string("old") + kSep + "kept");
}
