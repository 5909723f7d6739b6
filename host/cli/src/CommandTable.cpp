/*
 * Holds the host's commands as one table, from which dispatch, help and usage are all drawn.
 * HostMain looks a name up in Commands and calls either the handler that wants parsed options or
 * the one that wants raw words. The option list in a row is what ParseArgs accepts for that
 * command, so the list and the help text have to be changed together. WriteUsage prints the rows
 * in table order, and CommandHelp lets a handler print its own help after a usage error.
 */
#include "CommandTable.h"

#include "win32/Utf8.h"

#include <cwchar>
#include <ostream>

// Kept apart from the rows because it is printed in two places: at the end of the usage, and after
// the help of a command whose options are parsed. A const at namespace scope would be local to
// this source, but the extern declaration in the header gives it external linkage, so that header
// must stay included above.
const char kStoreHelp[] =
    "  --store FILE     the appointment store (default: pimhost's data folder in the Wine prefix)\n";

// A new command needs a row here and a handler declared in Commands.h; dispatch and usage then
// pick it up without further change. Names are matched exactly and the first match wins, so a
// second row with the same name would never run.
const std::vector<Command>& Commands() {
    // The table is built on the first call and lives until the program ends, so references to it
    // and the help pointers in it stay valid. The values in a row follow the field order of
    // Command: name, summary, help, options, then the two handlers. Exactly one handler is set.
    // Dispatch tests runWords first and otherwise calls run without a check, so a row with neither
    // would call a null pointer. Rows with parsed options list --store themselves, because
    // ParseArgs rejects an option that is not in the list; import and export have an empty list.
    static const std::vector<Command> commands = {
        {L"add", "add an appointment and print its OID",
         "Usage: pimhost [--store FILE] add --subject TEXT --start \"YYYY-MM-DD HH:MM\" [--end \"YYYY-MM-DD HH:MM\"]\n"
         "                [--location TEXT] [--all-day] [--recurring] [--pattern-start \"YYYY-MM-DD HH:MM\"]\n"
         "Adds an appointment and prints its new object identifier (OID) alone on a line.\n"
         "Times are the device's local time. The end defaults to one hour after the start (one day\n"
         "for an all-day event); the recurrence pattern's start defaults to the start.\n",
         {{L"--subject", true}, {L"--start", true}, {L"--end", true}, {L"--location", true}, {L"--all-day", false},
          {L"--recurring", false}, {L"--pattern-start", true}, {L"--store", true}},
         RunAddCommand, nullptr},
        {L"show", "print one appointment as JSON",
         "Usage: pimhost [--store FILE] show OID\n"
         "Prints the appointment as one JSON object:\n"
         "  {\"oid\":N,\"subject\":...,\"location\":...,\"start\":\"YYYY-MM-DD HH:MM:SS\",\"end\":...,\n"
         "   \"allDay\":bool,\"recurring\":bool,\"patternStart\":\"YYYY-MM-DD HH:MM:SS\"}\n",
         {{L"--store", true}}, RunShowCommand, nullptr},
        {L"list", "list the appointments",
         "Usage: pimhost [--store FILE] list [--json]\n"
         "Lists the appointments by start time: a table, or with --json one JSON object a line\n"
         "(as show prints them).\n",
         {{L"--json", false}, {L"--store", true}}, RunListCommand, nullptr},
        {L"edit", "change an appointment",
         "Usage: pimhost [--store FILE] edit OID [--subject TEXT] [--location TEXT] [--start \"YYYY-MM-DD HH:MM\"]\n"
         "                [--end \"YYYY-MM-DD HH:MM\"] [--all-day|--no-all-day] [--recurring|--no-recurring]\n"
         "                [--pattern-start \"YYYY-MM-DD HH:MM\"]\n"
         "Changes what is given and prints the appointment as show does. A new start moves the\n"
         "end and the pattern's start with it, unless they are given too.\n",
         {{L"--subject", true}, {L"--location", true}, {L"--start", true}, {L"--end", true}, {L"--all-day", false},
          {L"--no-all-day", false}, {L"--recurring", false}, {L"--no-recurring", false}, {L"--pattern-start", true},
          {L"--store", true}},
         RunEditCommand, nullptr},
        {L"delete", "delete an appointment",
         "Usage: pimhost [--store FILE] delete OID\n"
         "Removes the appointment from the store.\n",
         {{L"--store", true}}, RunDeleteCommand, nullptr},
        {L"run", "run the Calendar add-in on appointments",
         "Usage: pimhost [--store FILE] run [--addin PATH] [--ui window|console|script] [--script FILE]\n"
         "                [--fail OPERATION=STATUS]... [--version TEXT] OID...\n"
         "Opens the Calendar window, loads the add-in (default: Tarvix.dll beside pimhost.exe) and\n"
         "calls its CePimCommand with the Calendar window and the OIDs given (none, one or several),\n"
         "as Pocket Outlook does.\n"
         "  --addin PATH     the add-in to load; the data files beside it are the ones it reads\n"
         "  --ui window      the real dialog and message boxes on the display (needs DISPLAY)\n"
         "  --ui console     the dialog and message boxes drawn in the terminal, worked with keys\n"
         "  --ui script      answered by the script (the default when --script is given)\n"
         "  --script FILE    one action a line: yes | no | ok | cancel (answer the next message box),\n"
         "                   select CITY | double CITY (tap or double-tap that row), tap-empty,\n"
         "                   check \"DST Source\" on|off, check \"DST Target\" on|off,\n"
         "                   press OK | press Cancel | press IDOK\n"
         "  --fail OP=STATUS the object model's operation OP (Logon, GetItemFromOid, Save, put_Start,\n"
         "                   GetTimeZoneInformationFromIndex, ...) returns STATUS (decimal or 0x-hex)\n"
         "  --version TEXT   the version text of the object model (default \"3.0\")\n"
         "Without --ui: window when there is a display, else console when standard input is a\n"
         "terminal, else --script is needed.\n"
         "In window and script mode the transcript goes to standard output as JSON Lines: each\n"
         "message box ({\"event\":\"message\",...}), dialog-shown, state (after each scripted action),\n"
         "dialog-closed, and last done. A message box without a scripted answer gets its default\n"
         "button and a dialog left when the script ends is cancelled, both marked \"unscripted\":true.\n"
         "Exit status: 0 done, 2 bad arguments or store, 3 something was answered unscripted.\n",
         {{L"--addin", true}, {L"--script", true}, {L"--fail", true}, {L"--version", true}, {L"--ui", true},
          {L"--store", true}},
         RunRunCommand, nullptr},
        {L"import", "import the appointments of an iCalendar file (import FILE.ics)",
         "Usage: pimhost [--store FILE] import FILE.ics\n"
         "Adds the events of an iCalendar file to the store and prints their new identifiers.\n",
         {}, nullptr, RunImportCommand},
        {L"export", "write appointments to an iCalendar file (export FILE.ics [OID...])",
         "Usage: pimhost [--store FILE] export FILE.ics [OID...]\n"
         "Writes the appointments with these identifiers (all of them when none is given)\n"
         "to an iCalendar file, with what was imported kept as it was.\n",
         {}, nullptr, RunExportCommand},
    };
    return commands;
}

// Used by the import and export handlers, which find out for themselves that a file name is
// missing or an identifier is malformed and then show the help below the message.
const char* CommandHelp(const wchar_t* name) {
    // wcscmp compares the characters, where == would compare two addresses, and it distinguishes
    // upper and lower case.
    for (const Command& command : Commands())
        if (wcscmp(command.name, name) == 0) return command.help;
    // An unknown name gives an empty string and not null, so the result can be streamed directly.
    return "";
}

// The caller picks the stream: standard output when help was asked for, the error stream when the
// command line was wrong.
void WriteUsage(std::ostream& stream) {
    stream << "Usage: pimhost [--store FILE] COMMAND [ARGS...]\n"
              "The desktop stand-in of Pocket Outlook's Calendar, for the Tarvix add-in.\n\n"
              "Commands:\n";
    // Names are padded to a column of ten: add gets seven spaces and import four. The count is
    // unsigned, so a name longer than ten characters would wrap round to a huge number; widen the
    // column before adding one.
    for (const Command& command : Commands())
        stream << "  " << win32::ToUtf8(command.name) << std::string(10 - wcslen(command.name), ' ') << command.summary
               << "\n";
    stream << "\nOptions:\n" << kStoreHelp << "\n'pimhost COMMAND --help' tells more about each command.\n";
}

