#include "support/DecimalText.h"

#include <climits>

BOOL ReadDecimal(const CString& strText, int& rnValue) {
    int nLength = strText.GetLength();
    int n = 0;
    bool bNegative = false;
    if (n < nLength && (strText[n] == L'+' || strText[n] == L'-')) bNegative = strText[n++] == L'-';
    if (n == nLength) return FALSE;
    LONGLONG llValue = 0;
    for (; n < nLength; n++) {
        WCHAR c = strText[n];
        if (c < L'0' || c > L'9') return FALSE;
        llValue = llValue * 10 + (c - L'0');
        // Lets 2147483648 through because -2147483648 fits an int; without the minus sign the
        // later test refuses it.
        if (llValue > static_cast<LONGLONG>(INT_MAX) + 1) return FALSE;
    }
    if (bNegative) llValue = -llValue;
    if (llValue > INT_MAX) return FALSE;
    rnValue = static_cast<int>(llValue);
    return TRUE;
}
