// pimhost.exe: the command line of the Calendar host, on this process's console.
#include "host/cli/HostMain.h"

#include "win32/Error.h"
#include "win32/File.h"
#include "win32/Guard.h"
#include "win32/Utf8.h"

#include <windows.h>

#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// Writes UTF-8 to a standard handle: as bytes to a pipe or file (Wine hands those over to
// Unix as they are), and as UTF-16 to a Win32 console, which would read bytes in its own
// code page.
class HandleOutBuf : public std::streambuf {
public:
    explicit HandleOutBuf(DWORD which) : m_handle(::GetStdHandle(which)) {
        DWORD mode;
        m_console = ::GetConsoleMode(m_handle, &mode) != 0;
    }
    ~HandleOutBuf() override { sync(); }

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) m_pending += static_cast<char>(c);
        if (c == '\n' || m_pending.size() >= 4096) sync();
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        m_pending.append(s, static_cast<size_t>(n));
        if (m_pending.find('\n') != std::string::npos || m_pending.size() >= 4096) sync();
        return n;
    }
    int sync() override {
        size_t complete = CompleteLength(m_pending);
        if (complete == 0) return 0;
        std::string chunk = m_pending.substr(0, complete);
        m_pending.erase(0, complete);
        DWORD written;
        if (m_console) {
            std::wstring wide = win32::FromUtf8(chunk);
            return ::WriteConsoleW(m_handle, wide.data(), static_cast<DWORD>(wide.size()), &written, NULL) ? 0 : -1;
        }
        return ::WriteFile(m_handle, chunk.data(), static_cast<DWORD>(chunk.size()), &written, NULL) ? 0 : -1;
    }

private:
    // The bytes up to the last whole UTF-8 sequence, so a character is never split.
    static size_t CompleteLength(const std::string& bytes) {
        size_t lead = bytes.size();
        size_t continuations = 0;
        while (lead > 0 && continuations < 3 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80) {
            --lead;
            ++continuations;
        }
        if (lead == 0) return bytes.size();
        unsigned char first = static_cast<unsigned char>(bytes[lead - 1]);
        size_t need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        return continuations + 1 >= need ? bytes.size() : lead - 1;
    }

    HANDLE m_handle;
    bool m_console = false;
    std::string m_pending;
};

// Reads standard input as bytes.
class HandleInBuf : public std::streambuf {
public:
    HandleInBuf() : m_handle(::GetStdHandle(STD_INPUT_HANDLE)) {}

protected:
    // What a pipe holds already, so that a reader can tell a lone Esc from the start of a
    // key's sequence.
    std::streamsize showmanyc() override {
        DWORD available = 0;
        if (::GetFileType(m_handle) != FILE_TYPE_PIPE || !::PeekNamedPipe(m_handle, NULL, 0, NULL, &available, NULL))
            return 0;
        return available;
    }

    int_type underflow() override {
        DWORD read = 0;
        if (m_handle == NULL || m_handle == INVALID_HANDLE_VALUE ||
            !::ReadFile(m_handle, m_buffer, sizeof m_buffer, &read, NULL) || read == 0)
            return traits_type::eof();
        setg(m_buffer, m_buffer, m_buffer + read);
        return traits_type::to_int_type(m_buffer[0]);
    }

private:
    HANDLE m_handle;
    char m_buffer[4096];
};

// The console's output mode as it was, put back when the host ends.
class OutputModeScope {
public:
    OutputModeScope() : m_handle(::GetStdHandle(STD_OUTPUT_HANDLE)) {
        m_saved = ::GetConsoleMode(m_handle, &m_mode) != 0;
    }
    ~OutputModeScope() {
        if (m_saved) ::SetConsoleMode(m_handle, m_mode);
    }
    // VT sequences drawn, not shown: true when the console takes them.
    bool AllowSequences() const {
        return m_saved &&
               ::SetConsoleMode(m_handle, m_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }

private:
    HANDLE m_handle;
    DWORD m_mode = 0;
    bool m_saved = false;
};

HostTerminal DetectTerminal(const OutputModeScope& output) {
    HostTerminal terminal = DefaultHostTerminal();
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode;
    // A character device that is also a console: a person at a terminal (not /dev/null).
    terminal.stdinIsTerminal = ::GetFileType(input) == FILE_TYPE_CHAR && ::GetConsoleMode(input, &mode);
    terminal.consoleKeys = terminal.stdinIsTerminal;
    // scripts/pimhost hands over a Unix terminal's keys through a pipe, as the terminal
    // sends them.
    WCHAR keys[16] = L"";
    if (::GetEnvironmentVariableW(L"PIMHOST_KEYS", keys, 16) > 0 && lstrcmpW(keys, L"terminal") == 0 &&
        ::GetFileType(input) == FILE_TYPE_PIPE) {
        terminal.stdinIsTerminal = true;
        terminal.consoleKeys = false;
    }
    HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    terminal.stderrIsTerminal = ::GetFileType(error) == FILE_TYPE_CHAR && ::GetConsoleMode(error, &mode);
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &screen)) {
        terminal.columns = screen.srWindow.Right - screen.srWindow.Left + 1;
        terminal.rows = screen.srWindow.Bottom - screen.srWindow.Top + 1;
        terminal.stdoutIsTerminal = output.AllowSequences();
    }
    return terminal;
}

// Wine can end a program (when the prefix's wineserver dies) so that its caller sees
// status 0. scripts/pimhost therefore names a file in PIMHOST_STATUS_FILE, and only a
// status written there tells it that the host finished.
void ReportStatus(int status, std::ostream& err) {
    std::wstring path(32768, L'\0');
    DWORD length = ::GetEnvironmentVariableW(L"PIMHOST_STATUS_FILE", &path[0], static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size()) return;
    path.resize(length);
    // Written over the start of what the script put there, in place: a full disk has no
    // room for a new file, but this one's room is taken already. The first line is the status.
    const std::string line = std::to_string(status) + "\n";
    win32::FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, NULL));
    DWORD written = 0;
    if (!file.Valid() || !::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, NULL) ||
        written != line.size() || !file.Close())
        err << "pimhost: cannot report the exit status in " << win32::ToUtf8(path) << ": "
            << win32::ToUtf8(win32::SystemMessage(::GetLastError())) << "\n";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int status = 1;
    bool ran = win32::Guarded("the program", [&] {
        std::vector<std::wstring> args(argv + 1, argv + argc);
        HandleOutBuf outBuf(STD_OUTPUT_HANDLE), errBuf(STD_ERROR_HANDLE);
        HandleInBuf inBuf;
        std::ostream out(&outBuf), err(&errBuf);
        std::istream in(&inBuf);
        OutputModeScope outputMode;
        status = HostMain(args, out, err, in, DetectTerminal(outputMode));
        out.flush();
        ReportStatus(status, err);
        err.flush();
    });
    if (!ran) {
        // Not even the streams could be set up: the bare handle is all there is.
        std::ostringstream reported;
        ReportStatus(1, reported);
        std::string text = "pimhost: internal error " + win32::TakeEscaped() + "\n" + reported.str();
        DWORD written = 0;
        ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, NULL);
        status = 1;
    }
    return status;
}
