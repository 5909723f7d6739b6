// The add-in's data files (citylist.txt, timezones.txt beside it), read line by line as
// the add-in reads them, for the commands that tell what the add-in will do.
#pragma once

#include <afx.h>

#include <functional>
#include <string>

// The file of that name in the add-in's folder.
std::wstring AddinDataFile(const std::wstring& addinPath, const wchar_t* name);

// Each line of the file that is not blank, in the ANSI code page, its end trimmed; false
// when the file cannot be read (or is far larger than any such list).
bool ForEachAddinDataLine(const std::wstring& path, const std::function<void(const CString&)>& take);
