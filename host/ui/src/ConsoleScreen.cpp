#include "ConsoleScreen.h"

#include "host/ui/TerminalText.h"

#include <ostream>

namespace {

const char kEnterAlternate[] = "\x1b[?1049h";
const char kLeaveAlternate[] = "\x1b[?1049l";
const char kHome[] = "\x1b[H";
const char kClearBelow[] = "\x1b[J";
const char kClearScreen[] = "\x1b[2J";
const size_t kDefaultWidth = 80;

}  // namespace

ConsoleScreen::ConsoleScreen(std::ostream& out, bool terminal, int columns, int rows)
    : m_out(out), m_terminal(terminal), m_columns(columns), m_rows(rows) {}

ConsoleScreen::~ConsoleScreen() { Leave(); }

size_t ConsoleScreen::Width() const {
    if (m_columns <= 1) return kDefaultWidth;
    // The last column of a terminal would wrap the cursor onto the next line.
    return static_cast<size_t>(m_terminal ? m_columns - 1 : m_columns);
}

size_t ConsoleScreen::Height() const { return m_terminal && m_rows > 0 ? static_cast<size_t>(m_rows) : 0; }

void ConsoleScreen::Show(const std::vector<std::string>& lines) {
    if (!m_terminal) {
        m_out << "\n";
        for (size_t i = 0; i < lines.size(); ++i) m_out << lines[i] << (i + 1 < lines.size() ? "\n" : "");
        m_out << std::flush;
        return;
    }
    if (!m_entered) {
        Sequence(kEnterAlternate);
        m_entered = true;
        m_resized = false;
    }
    if (m_resized) {
        Sequence(kClearScreen);
        m_resized = false;
    }
    // Line by line from the top, each as wide as the screen so that nothing of the last
    // frame stays beside it; what that frame had below goes.
    Sequence(kHome);
    size_t skipped = Height() > 0 && lines.size() > Height() ? lines.size() - Height() : 0;
    for (size_t i = skipped; i + 1 < lines.size(); ++i)
        m_out << PadToWidth(FitToWidth(lines[i], Width()), Width()) << "\r\n";
    Sequence(kClearBelow);
    if (!lines.empty()) m_out << FitToWidth(lines.back(), Width());
    m_out << std::flush;
}

void ConsoleScreen::Leave() {
    if (!m_entered) return;
    m_entered = false;
    Sequence(kLeaveAlternate);
}

bool ConsoleScreen::Follow(const Key& key) {
    if (key.code != Key::kResize) return false;
    m_columns = key.columns;
    m_rows = key.rows;
    m_resized = m_entered;
    return true;
}

void ConsoleScreen::FollowLastSize(const KeySource& keys) {
    Key size;
    if (!keys.LastSize(size.columns, size.rows)) return;
    size.code = Key::kResize;
    Follow(size);
}

void ConsoleScreen::Sequence(const char* sequence) {
    // A write of its own, as Wine's console reads a sequence only at the start of one; a
    // carriage return after it, as that console counts its characters as columns taken.
    m_out << std::flush << sequence << std::flush << "\r" << std::flush;
}
