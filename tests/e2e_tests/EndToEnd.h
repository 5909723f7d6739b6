// The add-in end to end: a copy of Tarvix.dll beside fixture data files, an appointment
// store, and the Calendar host run in this process with a script, on the real registry of
// the test prefix and the device zone that TZ gave the process.
#pragma once

#include "AddinCopy.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace e2e {

using nlohmann::json;

// Fixture data in the ANSI code page (Windows-1252). The zone keys are Pocket Outlook's
// indices, so the device's zone resolves through the object model's own table.
extern const char kCities[];
extern const char kZones[];
// The city rows as the dialog lists them: sorted by name, with their countries and keys.
json FixtureRows();

// The standard-time name of the device's zone, as the platform gives it.
std::wstring DeviceZoneName();

// HKLM\SOFTWARE\Korvane\Tarvix and the clock's HomeDST, the add-in's remembered state.
void ClearSettings();
// Stores a setting as the add-in does: one UTF-16 unit and a terminator (the unit 0 as
// the terminator alone).
void PutSetting(const wchar_t* name, WORD unit);
// The add-in no longer listed as installed in the prefix: the next run installs it.
void UninstallAddin();
// The AutoDST switch as a user sets it: a REG_DWORD.
void PutAutoDst(DWORD value);
// The stored bytes of a setting, or "missing".
std::string SettingBytes(const wchar_t* name);
// The bytes a checked box (1) or a city key is stored as.
std::string StoredUnit(WORD unit);
// Every setting as stored, for comparing before and after.
json AllSettings();

struct NewAppointment {
    std::string subject = "Call";
    std::string start = "2027-01-05 09:05";
    std::string location = "Office";
    bool allDay = false;
    bool recurring = false;
    std::string patternStart;  // empty: the start
};

// The GDI objects the target-city dialog used, read just before its window went.
struct DialogGdi {
    bool seen = false;        // a target-city dialog window was destroyed
    bool ownFont = false;     // the list had the dialog's own Tahoma 13 font
    bool ownBrush = false;    // the zone text was drawn with a brush of the window colour
    bool fontDeleted = false;
    bool brushDeleted = false;
};

struct RunResult {
    int status = -1;
    std::string err;
    std::vector<json> events;   // what showed and how it was answered, and done
    std::vector<json> changes;  // the changed and unchanged events, one for each appointment
    DialogGdi gdi;
    std::map<std::wstring, LONG> calls;  // object-model operations called, by name

    // How often the object model's operation was called during the run.
    LONG Calls(const wchar_t* operation) const;

    // The events of one kind ("message", "state", "dialog-shown" ...), in order.
    std::vector<json> Of(const std::string& kind) const;
    // The kinds of all events, in order.
    std::vector<std::string> Kinds() const;
};

// A message-box event as the transcript writes it.
json Message(const std::string& owner, const std::string& text, const std::string& icon, const std::string& buttons,
             const std::string& answer, const std::string& caption = "Tarvix");

// One copy of the add-in with its data files and a store of its own.
class Calendar {
public:
    // A null text leaves that data file out.
    explicit Calendar(const char* cities = kCities, const char* zones = kZones);

    LONG Add(const NewAppointment& appointment);
    json Show(LONG oid);
    const std::wstring& Store() const { return m_store; }
    std::wstring AddinPath() const { return m_addin.Folder() + L"\\Tarvix.dll"; }
    // A file beside the add-in: its full path.
    std::wstring Write(const std::wstring& name, const std::string& bytes);

    // Runs the add-in on the appointments with the script; extra options go before them.
    // Checks what every run must leave behind: no object-model object alive, no window,
    // the add-in and the object model unloaded, and the dialog's own font and brush
    // deleted. Each run meets a freshly loaded object model, as on a device.
    RunResult Run(const std::string& script, const std::vector<LONG>& oids,
                  const std::vector<std::wstring>& options = {});
    // Runs the add-in in the console view on the appointment, the keys typed in; what the
    // console showed, with the lines for people.
    std::string RunConsole(const std::string& keys, LONG oid);
    // The bytes each run must write to the add-in's log (none unless a test says so); the
    // log is removed after each run.
    void ExpectLog(const std::string& bytes) { m_expectedLog = bytes; }

private:
    AddinCopy m_addin;
    std::wstring m_store;
    int m_runs = 0;
    std::string m_expectedLog;
};

// The fixture data without the lines that begin with the prefix ("95," drops zone 95).
std::string Without(const char* text, const char* linePrefix);

// The date text the host shows ("YYYY-MM-DD HH:MM:SS") moved by whole minutes.
std::string Shifted(const std::string& dateText, int minutes);

// Nothing of the add-in's own settings is stored.
json NothingStored();

// Every case starts with nothing remembered, and leaves nothing for the tests after it.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }
};

// The cases that need the device in Central Europe, +01:00 (TZ=Europe/Berlin).
class CentralEurope : public EndToEnd {
protected:
    void SetUp() override {
        EndToEnd::SetUp();
        ASSERT_EQ(DeviceZoneName(), L"Central Europe Standard Time") << "run with TZ=Europe/Berlin";
    }
};

// The script that taps the city, sets both boxes and presses OK.
std::string MoveScript(const std::string& city, bool dstSource, bool dstTarget);

}  // namespace e2e
