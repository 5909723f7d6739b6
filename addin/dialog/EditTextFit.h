// A multi-line edit's font made smaller, step by step, until the edit shows the whole of
// its text: its size is the dialog's, and a longer text would otherwise be cut.
#pragma once

#include <afxwin.h>

// Gives the edit the largest font like baseFont (of its face and weight, its cell height or
// less, down to nMinHeight) at which every line of the edit's text, as the edit breaks
// it, lies within its formatting rectangle. A text that fits nowhere gets nMinHeight.
// fittedFont holds the smaller font while the edit uses one and nothing otherwise; the
// edit never keeps a font that is deleted. Returns the cell height given.
int FitEditFontToText(CEdit& edit, const CFont& baseFont, CFont& fittedFont, int nMinHeight);
