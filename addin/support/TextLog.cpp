#include "support/TextLog.h"

#include <afxwin.h>

#include "support/ModulePath.h"

BOOL g_bFirstLogWrite = TRUE;

namespace {

const char kSeparator[] = "--------\r\n";
const int kEntryBufferSize = 200;

}  // namespace

int WideToAnsi(LPCWSTR pszText, int nLength, char* pBuffer, int nCapacity) {
    int nCount = 0;
    if (pBuffer == NULL || nCapacity <= 0) {
        // The platform would take a zero capacity as a request for the size needed.
        ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    } else {
        // A length of -1 would convert up to the terminator and write it: an empty text
        // is passed as such, and the platform refuses it.
        if (pszText == NULL || nLength < 0) nLength = 0;
        nCount = ::WideCharToMultiByte(CP_ACP, 0, pszText != NULL ? pszText : L"", nLength, pBuffer, nCapacity,
                                       NULL, NULL);
    }
    if (nCount != 0) return nCount;

    DWORD dwError = ::GetLastError();
    // A failure must read as negative even if the platform left no code.
    if (dwError == 0) dwError = ERROR_INVALID_PARAMETER;
    CString strMessage;
    strMessage.Format(L"Can't convert from Unicode to ANSI, code: %lu", dwError);
    WriteLog(strMessage);
    return -static_cast<int>(dwError);
}

void WriteLog(LPCWSTR pszText) {
    CString strPath = GetLogDirectory() + L"\\" + AfxGetAppName() + L".log";
    CFile file;
    // Shared, so that the entry of a failed conversion made while this one is open still
    // reaches the file.
    if (!file.Open(strPath, CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareDenyNone))
        return;
    ULONGLONG nLength = file.SeekToEnd();
    if (nLength == static_cast<ULONGLONG>(-1)) return;
    if (nLength != 0 && g_bFirstLogWrite) {
        file.Write(kSeparator, sizeof(kSeparator) - 1);
        g_bFirstLogWrite = FALSE;
    }
    CString strText(pszText);
    char szEntry[kEntryBufferSize];
    int nCount = WideToAnsi(strText, strText.GetLength(), szEntry, kEntryBufferSize);
    if (nCount > 0) file.Write(szEntry, static_cast<UINT>(nCount));
}

CString GetLogDirectory() { return GetDirectoryPart(GetAddinModulePath()); }
