// Whole-file reading and the all-or-nothing replacement, against the real file system.
#include "TempFolder.h"

#include "win32/Error.h"
#include "win32/File.h"
#include "win32/Utf8.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Runs the writers on a real folder and judges them by what is left there: the bytes of the
// target, and the list of names, which would betray a forgotten temporary file. A writer goes
// through Open, any number of Write calls and Commit, and until Commit the target keeps its old
// content. WriteFileAtomically does the same in one call. ReadWholeFile is tried for its three
// results, and SystemMessage for the form of its text.
TEST(AtomicWrite, AWriterInPartsReplacesOnlyOnCommit) {
    TempFolder folder;
    std::wstring target = folder.Write(L"data.txt", "old");
    std::wstring error;
    {
        // The inner block ends this writer's life without a Commit; its destructor has to remove
        // the temporary file, and the checks after the block depend on that.
        win32::AtomicFileWriter abandoned(target);
        ASSERT_TRUE(abandoned.Open(error)) << win32::ToUtf8(error);
        ASSERT_TRUE(abandoned.Write("half", 4, error)) << win32::ToUtf8(error);
        EXPECT_EQ(folder.Read(L"data.txt"), "old");
    }
    EXPECT_EQ(folder.Read(L"data.txt"), "old");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"data.txt"});
    win32::AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.Open(error)) << win32::ToUtf8(error);
    // The lengths leave out the terminators, and the two parts must land one after the other: 4
    // bytes and 7 bytes give the 11 of "new content".
    ASSERT_TRUE(writer.Write("new ", 4, error) && writer.Write("content", 7, error)) << win32::ToUtf8(error);
    ASSERT_TRUE(writer.Commit(error)) << win32::ToUtf8(error);
    EXPECT_EQ(folder.Read(L"data.txt"), "new content");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"data.txt"});
}

// A compare-and-swap: asked once the content is on disk, the caller may still call it off.
TEST(AtomicWrite, ACommitCalledOffAtTheLastMomentLeavesTheOldFile) {
    TempFolder folder;
    std::wstring target = folder.Write(L"data.txt", "old");
    std::wstring error;
    win32::AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.Open(error) && writer.Write("new", 3, error)) << win32::ToUtf8(error);
    EXPECT_FALSE(writer.Commit(error, [](std::wstring& why) {
        why = L"changed meanwhile";
        return false;
    }));
    EXPECT_EQ(error, L"changed meanwhile");
    EXPECT_EQ(folder.Read(L"data.txt"), "old");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"data.txt"});
}

// A writer's temporary is locked while it lives, so a sweep passes it by; once the writer
// is gone (here: a file of the name that no one holds) it is swept.
TEST(AtomicWrite, ASweepRemovesOnlyTheTemporariesNoOneHolds) {
    TempFolder folder;
    std::wstring target = folder.Write(L"data.txt", "old");
    folder.Write(L"data.txt.~" + std::wstring(32, L'a') + L".tmp", "left by a killed writer");
    std::wstring error;
    win32::AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.Open(error) && writer.Write("new", 3, error)) << win32::ToUtf8(error);
    win32::RemoveLeftoverTemporaries(target);
    EXPECT_EQ(folder.Names().size(), 2u);  // the file and the live writer's temporary
    ASSERT_TRUE(writer.Commit(error)) << win32::ToUtf8(error);
    EXPECT_EQ(folder.Read(L"data.txt"), "new");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"data.txt"});
}

TEST(AtomicWrite, ReplacesTheFileAndLeavesNoTemporary) {
    TempFolder folder;
    std::wstring target = folder.Write(L"data.txt", "old");
    std::wstring error;
    ASSERT_TRUE(win32::WriteFileAtomically(target, "new content", error)) << win32::ToUtf8(error);
    EXPECT_EQ(folder.Read(L"data.txt"), "new content");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"data.txt"});
}

TEST(AtomicWrite, FilesNamedLikeItsTemporariesKeepTheirBytes) {
    TempFolder folder;
    std::wstring target = folder.File(L"data.txt");
    // The plain ".tmp" a careless writer uses, and more names made of this process's id
    // and a count (as a killed writer of a reused id leaves them) than a writer tries.
    std::vector<std::wstring> lookAlikes = {L"data.txt.tmp"};
    // Serial numbers 1 to 20 under this process's own id are all taken, so a writer that counts
    // through such names finds none of them free.
    for (int serial = 1; serial <= 20; ++serial)
        lookAlikes.push_back(L"data.txt." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                             std::to_wstring(serial) + L".tmp");
    for (const std::wstring& name : lookAlikes) folder.Write(name, "someone's own file");

    std::wstring error;
    ASSERT_TRUE(win32::WriteFileAtomically(target, "written", error)) << win32::ToUtf8(error);
    EXPECT_EQ(folder.Read(L"data.txt"), "written");
    for (const std::wstring& name : lookAlikes) EXPECT_EQ(folder.Read(name), "someone's own file");
    // The one name more is the target itself; a larger count would mean a temporary file was left
    // behind.
    EXPECT_EQ(folder.Names().size(), lookAlikes.size() + 1);
}

TEST(AtomicWrite, RefusesReadOnlyFilesAndFolders) {
    TempFolder folder;
    std::wstring target = folder.Write(L"locked.txt", "kept");
    // The attribute has to be set after the file is written, as it would block that write too.
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    std::wstring error;
    EXPECT_FALSE(win32::WriteFileAtomically(target, "lost", error));
    EXPECT_EQ(error, L"the file is read-only");
    EXPECT_EQ(folder.Read(L"locked.txt"), "kept");
    // The folder's own path is given as the target, and the error text must name that case apart
    // from the read-only one.
    EXPECT_FALSE(win32::WriteFileAtomically(folder.Path(), "lost", error));
    EXPECT_EQ(error, L"it is a folder");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"locked.txt"});
}

// A missing file and a missing folder on the way to it both count as missing, not as failed. The
// limit is inclusive: ten bytes are read with a limit of 10 and refused with 9.
TEST(WholeFile, TellsMissingFromFailedAndKeepsToTheLimit) {
    TempFolder folder;
    std::string bytes;
    DWORD error = ERROR_SUCCESS;
    EXPECT_EQ(win32::ReadWholeFile(folder.File(L"none.txt"), bytes, error, 100), win32::ReadResult::missing);
    EXPECT_EQ(win32::ReadWholeFile(folder.File(L"no\\such\\folder.txt"), bytes, error, 100),
              win32::ReadResult::missing);

    std::wstring path = folder.Write(L"ten.txt", std::string("0123456789"));
    EXPECT_EQ(win32::ReadWholeFile(path, bytes, error, 10), win32::ReadResult::read);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_EQ(win32::ReadWholeFile(path, bytes, error, 9), win32::ReadResult::failed);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    // The string still held the ten digits of the read before, so a failed read must clear it
    // rather than leave old data for the caller.
    EXPECT_TRUE(bytes.empty());
}

// Windows usually ends its message texts with a period and a line break, which would spoil a
// sentence the text is put into.
TEST(SystemMessage, HasNoTrailingPeriodOrLineBreak) {
    std::wstring text = win32::SystemMessage(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), L'.');
    EXPECT_NE(text.back(), L'\n');
    // A code without a system text falls back to its number in decimal: 0x7FFFFFF0 is 2147483632.
    EXPECT_EQ(win32::SystemMessage(0x7FFFFFF0), L"system error 2147483632");
}

}  // namespace
