#include "host/ui/ProgressLine.h"

#include "win32/Guard.h"

#include <ostream>

ProgressLine::ProgressLine(std::ostream& err, bool shown, const char* what, const char* units, ProgressTiming timing)
    : m_err(err), m_shown(shown), m_what(what), m_units(units), m_timing(timing), m_start(::GetTickCount()),
      m_due(m_start + timing.firstDrawMs) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Show(size_t done, size_t total) {
    if (!m_shown) return;
    StopStage();
    const DWORD now = ::GetTickCount();
    // Unsigned difference: right across the tick count's wrap.
    if (static_cast<LONG>(now - m_due) < 0) return;
    m_due = now + m_timing.redrawMs;
    Draw("pimhost: " + std::string(m_what) + ": " + std::to_string(done) + " of " + std::to_string(total) + " " +
         m_units);
}

void ProgressLine::Stage(const std::string& text) {
    if (!m_shown) return;
    StopStage();
    m_stage = text;
    m_stageStart = ::GetTickCount();
    // As soon as the work as a whole has taken the first drawing's time: at once when the
    // line showed before.
    const LONG wait = static_cast<LONG>(m_start + m_timing.firstDrawMs - m_stageStart);
    const DWORD period = m_timing.redrawMs > 0 ? m_timing.redrawMs : 1;
    if (!::CreateTimerQueueTimer(&m_stageTimer, NULL, Tick, this, wait > 0 ? static_cast<DWORD>(wait) : 0, period,
                                 WT_EXECUTEINTIMERTHREAD))
        m_stageTimer = NULL;  // the step goes untold, as quick work does
}

void CALLBACK ProgressLine::Tick(void* self, BOOLEAN) {
    ProgressLine& line = *static_cast<ProgressLine*>(self);
    win32::Guarded("the progress line", [&] {
        const DWORD seconds = (::GetTickCount() - line.m_stageStart) / 1000;
        std::string text = "pimhost: " + std::string(line.m_what) + ": " + line.m_stage;
        if (seconds > 0) text += " (" + std::to_string(seconds) + " s)";
        line.Draw(std::move(text));
    });
}

void ProgressLine::StopStage() {
    if (m_stageTimer == NULL) return;
    // Waits for a drawing under way: none comes after this.
    ::DeleteTimerQueueTimer(NULL, m_stageTimer, INVALID_HANDLE_VALUE);
    m_stageTimer = NULL;
}

void ProgressLine::Draw(std::string line) {
    if (line == m_line) return;  // as it stands on the terminal
    m_line = line;
    // A shorter line than the last must cover all of it.
    const size_t length = line.size();
    if (length < m_drawn) line.append(m_drawn - length, ' ');
    m_err << "\r" << line << std::flush;
    m_drawn = length > m_drawn ? length : m_drawn;
}

void ProgressLine::Clear() {
    StopStage();
    if (m_drawn == 0) return;
    m_err << "\r" << std::string(m_drawn, ' ') << "\r" << std::flush;
    m_drawn = 0;
    m_line.clear();
}
