// The host's "import" and "export" commands: iCalendar files in and out of the store.
#pragma once

#include <string>
#include <vector>

// import FILE.ics: adds the file's events to the store and prints their new identifiers,
// one per line. A file that is not iCalendar, is malformed or names an unknown time zone
// adds nothing. args are the words after the command; out and err are UTF-8 text.
// Returns 0 when done, 2 for bad arguments, a refused file or a store error.
int RunIcalImport(const std::wstring& storePath, const std::vector<std::wstring>& args, std::string& out,
                  std::string& err);

// export FILE.ics [OID...]: writes the appointments (all of the store when no OID is
// given) to FILE.ics, replacing it in one step. Returns 0 when done, 2 for bad arguments,
// an unknown identifier or a store error, 1 when the file cannot be written.
int RunIcalExport(const std::wstring& storePath, const std::vector<std::wstring>& args, std::string& out,
                  std::string& err);
