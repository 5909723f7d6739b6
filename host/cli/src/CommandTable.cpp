#include "CommandTable.h"

#include "win32/Utf8.h"

#include <cwchar>
#include <ostream>

const char kStoreHelp[] =
    "  --store FILE        the appointment store (default: pimhost's data folder in the Wine prefix)\n";

namespace {

const std::vector<std::wstring> kRecurrenceWords = {L"daily", L"weekly", L"monthly", L"yearly"};

}  // namespace

bool Command::TakesStore() const {
    for (const OptionSpec& option : options)
        if (std::wstring(option.name) == L"--store") return true;
    return false;
}

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {L"agenda", "open the Calendar: the appointments to pick from (the default command)",
         "Usage: pimhost [--store FILE] [agenda [--ui window|console] [--script FILE] [--addin PATH]]\n"
         "Opens the Calendar: the store's appointments by day, from today on, to pick from. In a\n"
         "window (with a display): a menu bar (File: Import..., Export..., Exit; Edit: New, Edit,\n"
         "Delete; View: Go to Date..., Today, Reload; Tools: the add-in; Help: About), the arrows,\n"
         "Enter to edit, Del, Ctrl+N, Ctrl+G and F5. Tools runs the add-in's command on the selected\n"
         "appointments, as Pocket Outlook does, and the status bar says what changed. On a console\n"
         "(a terminal without a display): the same list on one screen, Enter runs the add-in on the\n"
         "appointment in the console view of run, Del deletes, Ctrl+N adds, Ctrl+G goes to a date,\n"
         "F5 reads the store again, q or Esc quits. Pimhost without a command opens it.\n"
         "  --ui window|console  where to show it (default: window with a display, else console)\n"
         "  --script FILE        the add-in's windows answered by this script, as run --script does\n"
         "                       (- or /dev/stdin: standard input)\n"
         "  --addin PATH         the add-in to run (default: Tarvix.dll beside pimhost.exe)\n",
         {{L"--ui", true}, {L"--script", true}, {L"--addin", true}, {L"--store", true}}, RunAgendaCommand},
        {L"add", "add an appointment and print its OID",
         "Usage: pimhost [--store FILE] add --subject TEXT --start \"YYYY-MM-DD HH:MM\" [--end \"YYYY-MM-DD HH:MM\"]\n"
         "                [--location TEXT] [--all-day] [--recurring [daily|weekly|monthly|yearly]]\n"
         "                [--pattern-start \"YYYY-MM-DD HH:MM\"]\n"
         "Adds an appointment and prints its new object identifier (OID) alone on a line.\n"
         "Times are the device's local time; a date alone is midnight.\n"
         "  --subject TEXT      what the appointment is called (required)\n"
         "  --start TIME        when it starts (required)\n"
         "  --end TIME          when it ends (default: an hour after the start, a day for an all-day event)\n"
         "  --location TEXT     where it is\n"
         "  --all-day           an all-day event\n"
         "  --recurring [RULE]  it repeats daily, weekly (when no word follows), monthly or yearly;\n"
         "                      export writes the rule as an RRULE\n"
         "  --pattern-start TIME  the recurrence pattern's own start (default: the start)\n",
         {{L"--subject", true}, {L"--start", true}, {L"--end", true}, {L"--location", true}, {L"--all-day", false},
          {L"--recurring", false, kRecurrenceWords}, {L"--pattern-start", true}, {L"--store", true}},
         RunAddCommand},
        {L"show", "print one appointment as JSON",
         "Usage: pimhost [--store FILE] show OID\n"
         "Prints the appointment as one JSON object, its fields in this order:\n"
         "  oid           its object identifier\n"
         "  subject       what it is called\n"
         "  location      where it is, with the note Tarvix adds (\"-->Lima - 9:05 (45)\")\n"
         "  start, end    \"YYYY-MM-DD HH:MM:SS\", the device's local time\n"
         "  allDay        true for an all-day event (its start is then a hidden time of day)\n"
         "  recurring     true when it repeats\n"
         "  recurrence    \"daily\", \"weekly\", \"monthly\" or \"yearly\" as add or edit gave it, else null\n"
         "  patternStart  the start of its recurrence pattern, which Pocket Outlook keeps apart from\n"
         "                the start; Tarvix moves it with an all-day event\n",
         {{L"--store", true}}, RunShowCommand},
        {L"list", "list the appointments",
         "Usage: pimhost [--store FILE] list [--json]\n"
         "Lists the appointments by start time: a table that fits the terminal's width (long\n"
         "subjects and locations cut with \xE2\x80\xA6), or one JSON object a line as show prints them.\n"
         "  --json              one JSON object a line instead of the table\n",
         {{L"--json", false}, {L"--store", true}}, RunListCommand},
        {L"edit", "change an appointment",
         "Usage: pimhost [--store FILE] edit OID [--subject TEXT] [--location TEXT] [--start \"YYYY-MM-DD HH:MM\"]\n"
         "                [--end \"YYYY-MM-DD HH:MM\"] [--all-day|--no-all-day]\n"
         "                [--recurring [daily|weekly|monthly|yearly]|--no-recurring]\n"
         "                [--pattern-start \"YYYY-MM-DD HH:MM\"]\n"
         "Changes what is given and prints the appointment as show does. A new start moves the\n"
         "end and the pattern's start with it, unless they are given too.\n"
         "  --subject TEXT      a new subject\n"
         "  --location TEXT     a new location\n"
         "  --start TIME        a new start; the end and the pattern's start move with it\n"
         "  --end TIME          a new end\n"
         "  --pattern-start TIME  a new start of the recurrence pattern\n"
         "  --all-day           make it an all-day event\n"
         "  --no-all-day        make it an appointment with times\n"
         "  --recurring [RULE]  make it repeat daily, weekly, monthly or yearly (without a word: weekly,\n"
         "                      or the rule it has)\n"
         "  --no-recurring      make it a single appointment\n",
         {{L"--subject", true}, {L"--location", true}, {L"--start", true}, {L"--end", true}, {L"--all-day", false},
          {L"--no-all-day", false}, {L"--recurring", false, kRecurrenceWords}, {L"--no-recurring", false},
          {L"--pattern-start", true}, {L"--store", true}},
         RunEditCommand},
        {L"delete", "delete an appointment",
         "Usage: pimhost [--store FILE] delete OID\n"
         "Removes the appointment from the store.\n",
         {{L"--store", true}}, RunDeleteCommand},
        {L"run", "run the Calendar add-in on appointments",
         "Usage: pimhost [--store FILE] run [--addin PATH] [--ui window|console|script] [--script FILE]\n"
         "                [--transcript FILE] [--fail OPERATION=STATUS]... [--version TEXT] OID...\n"
         "Opens the Calendar window, loads the add-in (default: Tarvix.dll beside pimhost.exe) and\n"
         "calls its CePimCommand with the Calendar window and the OIDs given (none, one or several),\n"
         "as Pocket Outlook does. Before, it names each appointment; after, one line says what changed:\n"
         "  Call: start 09:05 \xE2\x86\x92 15:05, Location \"Office\" \xE2\x86\x92 \"Office-->Lima - 9:05 (45)\"\n"
         "  --addin PATH        the add-in to load; the data files beside it are the ones it reads\n"
         "  --ui window         the real dialog and message boxes on the display (needs DISPLAY)\n"
         "  --ui console        the dialog and message boxes drawn in the terminal, worked with keys\n"
         "  --ui script         answered by the script given with --script\n"
         "  --script FILE       one action a line (blank lines and # comments are skipped):\n"
         "                        yes | no | ok | cancel    answer the next message box\n"
         "                        select CITY[, COUNTRY]    tap that row (case and accents do not\n"
         "                                                  matter; the country picks among equal names)\n"
         "                        double CITY[, COUNTRY]    double-tap that row\n"
         "                        tap-empty                 tap below the last row\n"
         "                        type TEXT                 type it in the list, which finds a city by the\n"
         "                                                  start of its name\n"
         "                        check \"DST Source\" on|off, check \"DST Target\" on|off\n"
         "                        press OK | press Cancel | press IDOK\n"
         "                        wait SECONDS              pause with the dialog open\n"
         "  --transcript FILE   write the transcript there (any user interface)\n"
         "  --fail OP=STATUS    the object model's operation OP (Logon, GetItemFromOid, Save, put_Start,\n"
         "                      GetTimeZoneInformationFromIndex, ...) returns STATUS (decimal or 0x-hex)\n"
         "  --version TEXT      the version text of the object model (default \"3.0\")\n"
         "Without --ui: window when there is a display, else console when standard input is a\n"
         "terminal, else --script is needed.\n"
         "The transcript is JSON Lines: each message box ({\"event\":\"message\",...}), dialog-shown,\n"
         "state (after each scripted action), dialog-closed, changed or unchanged for each\n"
         "appointment, and last done. In script mode it goes to standard output unless --transcript\n"
         "is given (the lines for people then go to standard error); the other modes write it only\n"
         "with --transcript. A message box without a scripted answer gets its safe choice (No,\n"
         "else Cancel, else OK) and a dialog left when the script ends is cancelled, both marked\n"
         "\"unscripted\":true.\n"
         "Exit status: 0 done, 2 bad arguments, store or script (a city no row or several rows carry),\n"
         "3 something was answered unscripted, 130 interrupted (Ctrl+C) with nothing changed.\n",
         {{L"--addin", true}, {L"--script", true}, {L"--transcript", true}, {L"--fail", true}, {L"--version", true},
          {L"--ui", true}, {L"--store", true}},
         RunRunCommand},
        {L"import", "import the appointments of an iCalendar file",
         "Usage: pimhost [--store FILE] import [--strict] [--duplicate] [-q] FILE.ics\n"
         "Adds the events of an iCalendar file to the store and prints the identifiers of those\n"
         "that are new or updated, one a line. An event the store has from an earlier import\n"
         "(the same UID and RECURRENCE-ID) is updated when the file's copy is newer, and kept\n"
         "otherwise. Each part of the file that cannot be read is named with its line and left\n"
         "out; a summary says how many events came in and how many parts were skipped.\n"
         "  --strict     import nothing when any part of the file cannot be read\n"
         "  --duplicate  add every event anew, even those the store has\n"
         "  --quiet, -q  print no identifiers, only the summary\n"
         "FILE.ics may be - (or /dev/stdin): the file comes on standard input.\n"
         "Exit status: 0 when at least one event came in, 2 when none did or for bad arguments.\n",
         {{L"--strict", false}, {L"--duplicate", false}, {L"--quiet", false}, {L"--store", true}}, RunImportCommand},
        {L"export", "write appointments to an iCalendar file",
         "Usage: pimhost [--store FILE] export [-q] FILE.ics [OID...]\n"
         "Writes the appointments with these identifiers (all of them when none is given)\n"
         "to an iCalendar file, with what was imported kept as it was; a rule given with\n"
         "--recurring is written as an RRULE. FILE.ics may be - (or /dev/stdout): the calendar\n"
         "goes to standard output, and what was written to standard error.\n"
         "  --quiet, -q  do not say what was written\n",
         {{L"--quiet", false}, {L"--store", true}}, RunExportCommand},
        {L"settings", "show or change the add-in's remembered settings",
         "Usage: pimhost settings [--auto-dst on|off] [--home-dst on|off] [--reset] [--addin PATH]\n"
         "Shows what the add-in remembers, in words: the last city (SelCityInd), the two boxes\n"
         "\"DST Source\" (DSTsrc) and \"DST Target\" (DSTdest), AutoDST, and the device clock's\n"
         "HomeDST that \"DST Source\" falls back on. They live in the registry of the Wine prefix,\n"
         "shared by every store. With a change, prints a line for each setting that changed.\n"
         "  --auto-dst on|off   the add-in ticks the DST boxes itself from the zones' rules, or not\n"
         "  --home-dst on|off   the device's clock observes daylight saving, or not\n"
         "  --reset             forget the add-in's settings (HomeDST, the clock's, stays); done first\n"
         "  --addin PATH        the add-in whose citylist.txt names the city (default: Tarvix.dll\n"
         "                      beside pimhost.exe)\n",
         {{L"--auto-dst", true}, {L"--home-dst", true}, {L"--reset", false}, {L"--addin", true}},
         RunSettingsCommand},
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

void WriteUsage(std::ostream& stream) {
    stream << "Usage: pimhost [--store FILE] COMMAND [ARGS...]\n"
              "The desktop stand-in of Pocket Outlook's Calendar, for the Tarvix add-in.\n\n"
              "Commands:\n";
    for (const Command& command : Commands())
        stream << "  " << win32::ToUtf8(command.name) << std::string(10 - wcslen(command.name), ' ') << command.summary
               << "\n";
    stream << "\nOptions:\n" << kStoreHelp
           << "  --version           the release of the IANA time-zone database the platform's zones come from\n"
           << "\n'pimhost COMMAND --help' tells more about each command.\n";
}

void WriteHelp(const Command& command, std::ostream& stream) {
    stream << command.help;
    if (command.TakesStore()) stream << kStoreHelp;
}
