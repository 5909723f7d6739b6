// How far a long import or export has come, as one line of standard error redrawn in
// place; only on a terminal, where a person waits for it (a pipe gets nothing).
#pragma once

#include <windows.h>

#include <cstddef>
#include <iosfwd>
#include <string>

// When the line shows: not before the work has taken firstDrawMs, then at most once every
// redrawMs.
struct ProgressTiming {
    DWORD firstDrawMs = 300;
    DWORD redrawMs = 250;
};

class ProgressLine {
public:
    // what: "importing", "exporting"; units: what is counted ("components", "events").
    ProgressLine(std::ostream& err, bool shown, const char* what, const char* units, ProgressTiming timing = ProgressTiming());
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Redrawn at most a few times a second, and not at all for work that ends quickly.
    void Show(size_t done, size_t total);
    // A step that tells nothing while it runs (the store's locked save): its text shows,
    // with the seconds it has taken, until the next Show or Clear. A thread of the line's
    // own draws it, so the stream is the line's alone until then.
    void Stage(const std::string& text);
    // Takes the line away, so that what is written next starts on a clean line.
    void Clear();

private:
    static void CALLBACK Tick(void* self, BOOLEAN fired);
    void StopStage();
    void Draw(std::string line);

    std::ostream& m_err;
    const bool m_shown;
    const char* m_what;
    const char* m_units;
    const ProgressTiming m_timing;
    const DWORD m_start;  // tick count when the work began
    DWORD m_due;          // tick count when the line may be drawn next
    size_t m_drawn = 0;   // the length of the longest line drawn since the last clearing
    std::string m_line;   // the last line drawn
    // The stage's drawings, one after another on the timer's thread; every other call
    // ends them before it touches the stream.
    HANDLE m_stageTimer = NULL;
    std::string m_stage;
    DWORD m_stageStart = 0;
};
