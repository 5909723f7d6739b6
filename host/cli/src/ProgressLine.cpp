#include "ProgressLine.h"

#include <ostream>

namespace {

// Quick work shows nothing; longer work a count that changes a few times a second.
const DWORD kFirstDrawMs = 300;
const DWORD kRedrawMs = 250;

}  // namespace

ProgressLine::ProgressLine(std::ostream& err, bool shown, const char* what, const char* units)
    : m_err(err), m_shown(shown), m_what(what), m_units(units), m_due(::GetTickCount() + kFirstDrawMs) {}

void ProgressLine::Show(size_t done, size_t total) {
    if (!m_shown) return;
    const DWORD now = ::GetTickCount();
    // Unsigned difference: right across the tick count's wrap.
    if (static_cast<LONG>(now - m_due) < 0) return;
    m_due = now + kRedrawMs;
    std::string line = "pimhost: " + std::string(m_what) + ": " + std::to_string(done) + " of " +
                       std::to_string(total) + " " + m_units;
    // A shorter line than the last must cover all of it.
    const size_t length = line.size();
    if (length < m_drawn) line.append(m_drawn - length, ' ');
    m_err << "\r" << line << std::flush;
    m_drawn = length > m_drawn ? length : m_drawn;
}

void ProgressLine::Clear() {
    if (m_drawn == 0) return;
    m_err << "\r" << std::string(m_drawn, ' ') << "\r" << std::flush;
    m_drawn = 0;
}
