// Helpers of the store and stand-in tests: scratch folders and whole-file access.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A folder of its own for one test, removed with everything in it afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& Path() const { return m_path; }
    std::wstring File(const std::wstring& name) const { return m_path + L"\\" + name; }
    // The names in the folder, sorted.
    std::vector<std::wstring> Names() const;

private:
    std::wstring m_path;
};

void WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);

// A store text in the file format, with the given appointment objects.
std::string StoreText(const std::string& appointments, const std::string& topMembers = "");

// Runs this test program again with these arguments; returns the child's process.
HANDLE StartSelf(const std::wstring& arguments);

// One writer of the concurrency test, in a child process or a thread: waits for the
// start named start, then adds count appointments tagged tag. 0 on success.
int RunStoreWriter(const std::wstring& path, const std::wstring& tag, int count, const std::wstring& start);

// A program killed while it holds the store's lock: takes it, sets the event named holding,
// and waits to be killed.
int RunLockHolder(const std::wstring& path, const std::wstring& holding);
