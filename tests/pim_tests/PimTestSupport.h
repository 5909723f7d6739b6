// Helpers of the store and stand-in tests: store texts and child processes.
#pragma once

#include "TempFolder.h"

#include <windows.h>

#include <string>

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
