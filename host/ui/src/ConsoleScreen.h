// Where the console view draws: on a terminal, one screen redrawn in place on the
// alternate screen, which it leaves on every way out; elsewhere (a pipe, a file), one
// frame after another.
#pragma once

#include "host/ui/KeySource.h"

#include <iosfwd>
#include <string>
#include <vector>

class ConsoleScreen {
public:
    // terminal: the stream understands VT sequences; columns and rows its size (0: unknown).
    ConsoleScreen(std::ostream& out, bool terminal, int columns, int rows);
    ~ConsoleScreen();
    ConsoleScreen(const ConsoleScreen&) = delete;
    ConsoleScreen& operator=(const ConsoleScreen&) = delete;

    bool InPlace() const { return m_terminal; }
    // Columns a line may take, and rows a screen has (a frame that is not in place has no limit).
    size_t Width() const;
    size_t Height() const;

    // Shows the lines: in place, each cut to the width, the cursor left after the last (a
    // screen too low for them all keeps the last ones: what is to be answered); or as a new
    // frame. The first in-place frame enters the alternate screen.
    void Show(const std::vector<std::string>& lines);
    // Back on the normal screen, as it was before the first frame.
    void Leave();
    // The terminal's new size from a resize key (true), or the last one the keys gave
    // (false for any other key): the next frame fits it, on a cleared screen.
    bool Follow(const Key& key);
    void FollowLastSize(const KeySource& keys);

private:
    void Sequence(const char* sequence);

    std::ostream& m_out;
    bool m_terminal;
    int m_columns;
    int m_rows;
    bool m_entered = false;
    bool m_resized = false;  // what was drawn at the old size may have wrapped
};
