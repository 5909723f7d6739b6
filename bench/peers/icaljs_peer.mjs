// The peer of the host's import and export, with ical.js (a JavaScript iCalendar parser):
//   node icaljs_peer.mjs import FILE.ics STORE.json   parse, read every event, write JSON
//   node icaljs_peer.mjs export STORE.json FILE.ics   every appointment as a VEVENT
// ICALJS names the folder of the ical.js module (npm installs it under node_modules).
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const moduleFolder = process.env.ICALJS;
const pkg = JSON.parse(fs.readFileSync(path.join(moduleFolder, "package.json"), "utf8"));
const entry = pkg.exports?.["."]?.import ?? pkg.module ?? pkg.main ?? "build/ical.js";
const imported = await import(pathToFileURL(path.join(moduleFolder, typeof entry === "string" ? entry : entry.default)));
const ICAL = imported.default ?? imported;

function text(date) {
  const p = (n) => String(n).padStart(2, "0");
  return `${date.year}-${p(date.month)}-${p(date.day)} ${p(date.hour)}:${p(date.minute)}:${p(date.second)}`;
}

const [mode, from, to] = process.argv.slice(2);
if (mode === "import") {
  const calendar = new ICAL.Component(ICAL.parse(fs.readFileSync(from, "utf8")));
  for (const zone of calendar.getAllSubcomponents("vtimezone")) ICAL.TimezoneService.register(zone);
  const appointments = [];
  let oid = 1;
  // Occurrences grouped by UID once: left to itself, each ICAL.Event looks through every
  // VEVENT of the calendar for its occurrences, which is quadratic in the events.
  const vevents = calendar.getAllSubcomponents("vevent");
  const occurrences = new Map();
  for (const vevent of vevents) {
    if (!vevent.hasProperty("recurrence-id")) continue;
    const uid = vevent.getFirstPropertyValue("uid");
    if (!occurrences.has(uid)) occurrences.set(uid, []);
    occurrences.get(uid).push(vevent);
  }
  for (const vevent of vevents) {
    const own = vevent.hasProperty("recurrence-id") ? [] : occurrences.get(vevent.getFirstPropertyValue("uid")) ?? [];
    const event = new ICAL.Event(vevent, { exceptions: own });
    const start = event.startDate.isDate ? event.startDate : event.startDate.convertToZone(ICAL.Timezone.utcTimezone);
    const end = event.endDate ?? start;
    appointments.push({
      oid: oid++, subject: event.summary ?? "", location: event.location ?? "", start: text(start), end: text(end),
      allDay: event.startDate.isDate, recurring: event.isRecurring(), patternStart: text(start), uid: event.uid,
    });
  }
  fs.writeFileSync(to, JSON.stringify({ format: "tarvix-pim-store", version: 1, nextOid: oid, appointments }, null, 2));
} else {
  const store = JSON.parse(fs.readFileSync(from, "utf8"));
  const calendar = new ICAL.Component(["vcalendar", [], []]);
  calendar.updatePropertyWithValue("prodid", "-//Tarvix//Benchmark//EN");
  calendar.updatePropertyWithValue("version", "2.0");
  for (const a of store.appointments) {
    const vevent = new ICAL.Component("vevent");
    const event = new ICAL.Event(vevent);
    event.uid = String(a.oid);
    event.summary = a.subject;
    event.location = a.location;
    event.startDate = ICAL.Time.fromDateTimeString(a.start.replace(" ", "T"));
    event.endDate = ICAL.Time.fromDateTimeString(a.end.replace(" ", "T"));
    calendar.addSubcomponent(vevent);
  }
  fs.writeFileSync(to, calendar.toString());
}
