// Text laid out for a terminal, all of it UTF-8: the columns it takes, cut to a width
// with "…", wrapped at words, and folded for finding what a person typed.
#pragma once

#include <string>
#include <vector>

// Columns on a terminal: wide East Asian characters take two, combining marks none,
// every other character one.
size_t DisplayWidth(const std::string& text);
// Spaces after the text up to the width; a wider text stays as it is.
std::string PadToWidth(const std::string& text, size_t width);
// The text in at most width columns: when it is wider, its end gives way to "…".
std::string FitToWidth(const std::string& text, size_t width);
// One line for a table or a screen: a tab as a space, a line break as " / ", other
// control characters left out.
std::string SingleLine(const std::string& text);
// Each line of the text broken at spaces into lines of at most width columns; a word
// wider than that is broken where it must be. Tabs become spaces.
std::vector<std::string> WrapToWidth(const std::string& text, size_t width);

// What a search compares: lower case, without accents or other marks ("São Paulo" and
// "SAO PAULO" both give "sao paulo").
std::wstring FoldForSearch(const std::wstring& text);
// Where the folded needle starts in the folded text: 0 when the text starts with it,
// npos when it is not in it at all.
size_t FindFolded(const std::wstring& text, const std::wstring& needle);
// The candidate a person most likely meant by the word, when it is a near miss (a letter or
// two wrong, missing, extra or swapped, case and accents aside); empty when none is near.
std::wstring NearestMatch(const std::wstring& word, const std::vector<std::wstring>& candidates);
