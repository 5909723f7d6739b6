// The Calendar host's command line, callable in-process: pimhost.exe forwards its arguments
// and console here, tests call it directly. All streams carry UTF-8.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// What the host can find out about where it runs; it decides the default user interface.
struct HostTerminal {
    bool hasDisplay = false;       // a display to draw real windows on
    bool stdinIsTerminal = false;  // a person types at standard input
    // Standard output is a terminal that understands VT sequences: the console view then
    // redraws in place on the alternate screen.
    bool stdoutIsTerminal = false;
    // A person sees standard error: long imports and exports show how far they have come.
    bool stderrIsTerminal = false;
    // Keys come from the Win32 console (ReadConsoleInput) rather than from the input
    // stream; only pimhost.exe itself, attached to a real terminal, sets this.
    bool consoleKeys = false;
    // The size of the terminal in characters; 0 when there is none to fit (a pipe, a file).
    int columns = 0;
    int rows = 0;
};

// The environment of a test: no terminal, and a display only when DISPLAY is set.
HostTerminal DefaultHostTerminal();

// Runs one command line (without the program name) and returns the exit status:
// 0 done, 1 the host could not do its work, 2 bad arguments or a store error,
// 3 the add-in showed something that no scripted answer covered.
int HostMain(const std::vector<std::wstring>& args, std::ostream& out, std::ostream& err,
             std::istream& in);
int HostMain(const std::vector<std::wstring>& args, std::ostream& out, std::ostream& err,
             std::istream& in, const HostTerminal& terminal);
