// How far a long import or export has come, as one line of standard error redrawn in
// place; only on a terminal, where a person waits for it (a pipe gets nothing).
#pragma once

#include <windows.h>

#include <cstddef>
#include <iosfwd>
#include <string>

class ProgressLine {
public:
    // what: "importing", "exporting"; units: what is counted ("components", "events").
    ProgressLine(std::ostream& err, bool shown, const char* what, const char* units);
    ~ProgressLine() { Clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Redrawn at most a few times a second, and not at all for work that ends quickly.
    void Show(size_t done, size_t total);
    // Takes the line away, so that what is written next starts on a clean line.
    void Clear();

private:
    std::ostream& m_err;
    const bool m_shown;
    const char* m_what;
    const char* m_units;
    DWORD m_due;            // tick count when the line may be drawn next
    size_t m_drawn = 0;     // the length of the line on the terminal
};
