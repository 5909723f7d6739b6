#include "AddinData.h"

#include "win32/File.h"

namespace {

// Far above any city or zone list; keeps a wrong file from filling memory.
const ULONGLONG kLargestDataFile = 16ULL * 1024 * 1024;

}  // namespace

std::wstring AddinDataFile(const std::wstring& addinPath, const wchar_t* name) {
    return addinPath.substr(0, addinPath.find_last_of(L"\\/") + 1) + name;
}

bool ForEachAddinDataLine(const std::wstring& path, const std::function<void(const CString&)>& take) {
    std::string bytes;
    DWORD error = ERROR_SUCCESS;
    if (win32::ReadWholeFile(path, bytes, error, kLargestDataFile) != win32::ReadResult::read) return false;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        std::string raw = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? bytes.size() : end + 1;
        while (!raw.empty() && (raw.back() == '\r' || raw.back() == ' ' || raw.back() == '\t')) raw.pop_back();
        if (raw.empty()) continue;
        int length = ::MultiByteToWideChar(CP_ACP, 0, raw.data(), static_cast<int>(raw.size()), NULL, 0);
        std::wstring wide(length > 0 ? length : 0, L'\0');
        if (length > 0) ::MultiByteToWideChar(CP_ACP, 0, raw.data(), static_cast<int>(raw.size()), &wide[0], length);
        take(CString(wide.c_str()));
    }
    return true;
}
