// add, show, list, edit and delete: the appointment store from the command line.
#include "AppointmentText.h"
#include "Commands.h"

#include "ical/StoreExchange.h"
#include "win32/Utf8.h"

#include <algorithm>
#include <ostream>

namespace {

// A DATE counts in days, so an hour is a 24th.
const double kOneHour = 1.0 / 24;

int StoreFailed(HostContext& context, const pim::StoreError& error) {
    context.err << "pimhost: " << StoreErrorText(context, error) << "\n";
    return kExitUsage;
}

int UnknownOid(HostContext& context, DWORD oid) {
    context.err << "pimhost: no appointment with identifier " << oid << " in " << UserPath(context.storePath) << "\n";
    return kExitUsage;
}

// Reads the date option when given; false (with the message written) when it is malformed.
bool DateOption(HostContext& context, const std::string& command, const ParsedArgs& args, const wchar_t* name,
                bool& given, DATE& value) {
    // An option that is not given is no error: the value stays as the caller set it, and given is
    // what tells the two cases apart.
    given = args.Has(name);
    if (!given) return true;
    std::wstring text = args.Value(name);
    if (ParseUserDate(text, value)) return true;
    CommandUsage(context, command,
          "bad date \"" + win32::ToUtf8(text) + "\" for " + win32::ToUtf8(name) + " (expected \"YYYY-MM-DD HH:MM\")");
    return false;
}

// The one identifier that show, edit and delete take.
bool OidArgument(HostContext& context, const std::string& command, const ParsedArgs& args, DWORD& oid) {
    // The caller may use oid only when the result is true; otherwise the message has been written
    // and it just returns.
    if (args.positionals.size() != 1) {
        CommandUsage(context, command, args.positionals.empty() ? "which appointment? give its OID" : "give exactly one OID");
        return false;
    }
    if (ParseOid(args.positionals[0], oid)) return true;
    CommandUsage(context, command, "not an appointment identifier: \"" + win32::ToUtf8(args.positionals[0]) + "\"");
    return false;
}

// Both flags of a pair (--all-day and --no-all-day) given at once is a mistake.
bool FlagOption(HostContext& context, const std::string& command, const ParsedArgs& args, const wchar_t* on,
                const wchar_t* off, bool& given, bool& value) {
    if (args.Has(on) && args.Has(off)) {
        CommandUsage(context, command, win32::ToUtf8(on) + " and " + win32::ToUtf8(off) + " contradict each other");
        return false;
    }
    // With neither flag both results are false; with the off flag given is true and value false. A
    // caller must therefore look at given before it uses value. After a contradiction neither is
    // set.
    given = args.Has(on) || args.Has(off);
    value = args.Has(on);
    return true;
}

// The word after --recurring, or the fallback when none was given.
std::string RuleOption(const ParsedArgs& args, const std::string& fallback) {
    std::string rule = win32::ToUtf8(args.Value(L"--recurring"));
    return rule.empty() ? fallback : rule;
}

}  // namespace

int RunAddCommand(HostContext& context, const ParsedArgs& args) {
    // The appointment is built and checked completely before the store is opened, so a mistake in
    // the options leaves the file alone.
    if (!args.positionals.empty())
        return CommandUsage(context, "add", "unexpected word \"" + win32::ToUtf8(args.positionals[0]) + "\"");
    if (!args.Has(L"--subject")) return CommandUsage(context, "add", "--subject is required");
    if (!args.Has(L"--start")) return CommandUsage(context, "add", "--start is required");
    pim::Appointment appointment;
    appointment.subject = args.Value(L"--subject");
    appointment.location = args.Value(L"--location");
    appointment.allDay = args.Has(L"--all-day");
    appointment.recurring = args.Has(L"--recurring");
    // A bare --recurring means weekly.
    if (appointment.recurring) ical::SetRecurrence(appointment, RuleOption(args, "weekly"));
    bool hasStart, hasEnd, hasPattern;
    if (!DateOption(context, "add", args, L"--start", hasStart, appointment.start)) return kExitUsage;
    if (!DateOption(context, "add", args, L"--end", hasEnd, appointment.end)) return kExitUsage;
    if (!DateOption(context, "add", args, L"--pattern-start", hasPattern, appointment.patternStart)) return kExitUsage;
    // Without --end the appointment lasts an hour, or 24 hours when it is for all day: a start at
    // 09:00 ends at 10:00, or at 09:00 the next day.
    if (!hasEnd) appointment.end = pim::ShiftDate(appointment.start, appointment.allDay ? 24 * kOneHour : kOneHour);
    if (!hasPattern) appointment.patternStart = appointment.start;
    // Only a negative length is refused; an end equal to the start passes.
    if (pim::DaysBetween(appointment.start, appointment.end) < 0) return CommandUsage(context, "add", "--end is before --start");

    pim::AppointmentStore store(context.storePath);
    pim::StoreError error;
    LONG oid = 0;
    // The identifier is given out inside the update, on the store's current content, and kept
    // outside for printing. Zero means that none was left; the callback then words the error
    // itself, as StoreFailed prints its message.
    bool saved = store.Update([&](pim::AppointmentStore& current) {
        oid = current.Add(appointment);
        if (oid == 0) error.message = L"no appointment identifier is left in " + context.storePath;
        return oid != 0;
    }, error);
    if (!saved) return StoreFailed(context, error);
    // The store keeps identifiers as LONG but they are read and shown unsigned: one stored as -2
    // prints as 4294967294, the form that show, edit and delete take back.
    context.out << static_cast<ULONG>(oid) << "\n";
    return kExitOk;
}

int RunShowCommand(HostContext& context, const ParsedArgs& args) {
    DWORD oid;
    if (!OidArgument(context, "show", args, oid)) return kExitUsage;
    if (StoreFolderMissing(context)) return kExitUsage;
    pim::AppointmentStore store(context.storePath);
    pim::StoreError error;
    if (!store.Load(error)) return StoreFailed(context, error);
    const pim::Appointment* appointment = store.Find(static_cast<LONG>(oid));
    if (appointment == nullptr) return UnknownOid(context, oid);
    context.out << AppointmentJson(*appointment) << "\n";
    return kExitOk;
}

int RunListCommand(HostContext& context, const ParsedArgs& args) {
    if (!args.positionals.empty())
        return CommandUsage(context, "list", "unexpected word \"" + win32::ToUtf8(args.positionals[0]) + "\"");
    if (StoreFolderMissing(context)) return kExitUsage;
    pim::AppointmentStore store(context.storePath);
    pim::StoreError error;
    if (!store.Load(error)) return StoreFailed(context, error);
    std::vector<const pim::Appointment*> items;
    for (const pim::Appointment& appointment : store.Items()) items.push_back(&appointment);
    std::stable_sort(items.begin(), items.end(), [](const pim::Appointment* a, const pim::Appointment* b) {
        return a->start < b->start;
    });
    if (args.Has(L"--json")) {
        for (const pim::Appointment* appointment : items) context.out << AppointmentJson(*appointment) << "\n";
    } else {
        context.out << AppointmentTable(items, static_cast<size_t>(std::max(0, context.terminal.columns)));
    }
    return kExitOk;
}

int RunEditCommand(HostContext& context, const ParsedArgs& args) {
    DWORD oid;
    if (!OidArgument(context, "edit", args, oid)) return kExitUsage;
    bool hasStart, hasEnd, hasPattern, hasAllDay, hasRecurring, allDay, recurring;
    DATE start = 0, end = 0, patternStart = 0;
    if (!DateOption(context, "edit", args, L"--start", hasStart, start)) return kExitUsage;
    if (!DateOption(context, "edit", args, L"--end", hasEnd, end)) return kExitUsage;
    if (!DateOption(context, "edit", args, L"--pattern-start", hasPattern, patternStart)) return kExitUsage;
    if (!FlagOption(context, "edit", args, L"--all-day", L"--no-all-day", hasAllDay, allDay)) return kExitUsage;
    if (!FlagOption(context, "edit", args, L"--recurring", L"--no-recurring", hasRecurring, recurring))
        return kExitUsage;
    bool hasSubject = args.Has(L"--subject"), hasLocation = args.Has(L"--location");
    // The flags' given halves are tested, not their values, so --no-all-day alone counts as a
    // change.
    if (!(hasStart || hasEnd || hasPattern || hasAllDay || hasRecurring || hasSubject || hasLocation))
        return CommandUsage(context, "edit", "nothing to change");

    pim::AppointmentStore store(context.storePath);
    pim::StoreError error;
    // These carry the callback's outcome out of the update. Without reached, a store that failed
    // before the callback ran would look like an unknown identifier.
    bool reached = false, found = false, endBeforeStart = false;
    pim::Appointment result;
    bool saved = store.Update([&](pim::AppointmentStore& current) {
        reached = true;
        pim::Appointment* appointment = current.Find(static_cast<LONG>(oid));
        found = appointment != nullptr;
        if (!found) return false;
        // The edit is made on a copy and put back only at the end, so a refused one leaves the
        // store's appointment as it was.
        pim::Appointment changed = *appointment;
        if (hasSubject) changed.subject = args.Value(L"--subject");
        if (hasLocation) changed.location = args.Value(L"--location");
        if (hasAllDay) changed.allDay = allDay;
        if (hasRecurring) {
            // Without a word the rule it has stays; a single appointment gets the default.
            std::string rule = RuleOption(args, changed.recurring ? ical::RecurrenceOf(changed) : "weekly");
            // Set after the rule was chosen, because that choice asks whether the appointment was
            // recurring before the edit.
            changed.recurring = recurring;
            // With --no-recurring the rule is passed as empty.
            ical::SetRecurrence(changed, recurring ? rule : std::string());
        }
        if (hasStart) {
            // A new start moves the whole appointment, as a calendar does: duration, the
            // pattern's time and the exceptions keep their distance from the start.
            double shift = pim::DaysBetween(changed.start, start);
            // The shift had to be taken from the old start first. Moving 1 May 09:00-10:00 to 3
            // May 10:00 is a shift of 2 days and 1 hour, so the end becomes 3 May 11:00.
            changed.start = start;
            changed.end = pim::ShiftDate(changed.end, shift);
            changed.patternStart = pim::ShiftDate(changed.patternStart, shift);
            pim::ShiftExceptions(changed, shift);
        }
        // An end or pattern start given by the user goes in after the move, so it replaces the
        // shifted one and is not shifted itself.
        if (hasEnd) changed.end = end;
        if (hasPattern) changed.patternStart = patternStart;
        // Only what this edit changes is checked: an end stored before its start (by
        // another program) does not keep the subject from being changed, nor the whole
        // appointment from being moved; a new end must not come before the start.
        const bool wasReversed = pim::DaysBetween(appointment->start, appointment->end) < 0;
        // Take a stored 10:00 to 09:00: a new subject or start passes, since the end was reversed
        // already and is not given, but --end 08:00 is refused. The old state is read from the
        // appointment itself, which is still unchanged here.
        endBeforeStart = pim::DaysBetween(changed.start, changed.end) < 0 && (hasEnd || !wasReversed);
        if (endBeforeStart) return false;
        *appointment = changed;
        // Copied out for printing, as the pointer belongs to the store inside the update.
        result = changed;
        return true;
    }, error);
    // The callback's own refusals come before the general failure: it puts no text in error for
    // them, so StoreFailed would have nothing of theirs to tell.
    if (reached && !found) return UnknownOid(context, oid);
    if (endBeforeStart) return CommandUsage(context, "edit", "the end would be before the start");
    if (!saved) return StoreFailed(context, error);
    context.out << AppointmentJson(result) << "\n";
    return kExitOk;
}

int RunDeleteCommand(HostContext& context, const ParsedArgs& args) {
    DWORD oid;
    if (!OidArgument(context, "delete", args, oid)) return kExitUsage;
    pim::AppointmentStore store(context.storePath);
    pim::StoreError error;
    bool reached = false, found = false;
    // Whether something was removed is also the callback's result, so an unknown identifier gives
    // the update nothing to save.
    bool saved = store.Update([&](pim::AppointmentStore& current) {
        reached = true;
        found = current.Remove(static_cast<LONG>(oid));
        return found;
    }, error);
    // As in edit, only a callback that ran can say that the identifier is unknown. A successful
    // delete prints nothing.
    if (reached && !found) return UnknownOid(context, oid);
    if (!saved) return StoreFailed(context, error);
    return kExitOk;
}
