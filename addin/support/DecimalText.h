// Whole numbers read strictly from text, so that text which is no number is told apart
// from the number 0.
#pragma once

#include <afx.h>

// True when the whole text is an optional sign and decimal digits, nothing else (no white
// space), and the value fits an int; rnValue is set only then.
BOOL ReadDecimal(const CString& strText, int& rnValue);
