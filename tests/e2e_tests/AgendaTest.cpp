// The Calendar window end to end: an appointment picked in the list, Tools > Tarvix with
// a script, and the new time in the list and the status bar.
#include "AgendaRun.h"
#include "EndToEnd.h"

#include "host/ui/AgendaWindow.h"
#include "win32/Utf8.h"

namespace e2e {
namespace {

const int kTimeColumn = 1, kLocationColumn = 3;

class AgendaWindowRun : public CentralEurope {};

TEST_F(AgendaWindowRun, ToolsTarvixMovesTheSelectedAppointmentAndTheListShowsItsNewTime) {
    Calendar calendar;
    LONG call = calendar.Add(NewAppointment());
    NewAppointment other;
    other.subject = "Lunch";
    other.start = "2027-01-06 12:00";
    calendar.Add(other);
    std::wstring script = calendar.Write(L"agenda.txt", MoveScript("Tokyo", false, false) + "ok\n");
    std::string menuName, before, after, location, status, refused;
    HostResult run = RunAgenda({L"--store", calendar.Store(), L"agenda", L"--addin", calendar.AddinPath(), L"--script", script},
                    [&](AgendaView& view) {
                        WCHAR text[64] = L"";
                        ::GetMenuStringW(::GetMenu(view.window), kAgendaAddin, text, 64, MF_BYCOMMAND);
                        menuName = win32::ToUtf8(text);
                        view.Select({"Call"});
                        before = view.Cell("Call", kTimeColumn);
                        view.RunAddin();
                        after = view.Cell("Call", kTimeColumn);
                        location = view.Cell("Call", kLocationColumn);
                        status = view.Status();
                        // Two selected: passed as two, which the add-in refuses (the script's ok).
                        view.Select({"Call", "Lunch"});
                        view.RunAddin();
                        refused = view.Status();
                    });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(menuName, "Tarvix");
    EXPECT_EQ(before, u8"09:05–10:05");
    EXPECT_EQ(after, u8"01:05–02:05");
    EXPECT_EQ(location, "Office-->Tokyo - 9:05 (235)");
    EXPECT_EQ(status, u8"Call: start 09:05 → 01:05, Location \"Office\" → \"Office-->Tokyo - 9:05 (235)\"");
    EXPECT_EQ(calendar.Show(call)["start"], "2027-01-05 01:05:00");
    EXPECT_EQ(refused, "Call: nothing changed; Lunch: nothing changed");
}

TEST_F(AgendaWindowRun, TheStatusBarNamesTheRuleAutoDstUsed) {
    PutAutoDst(1);
    Calendar calendar;
    calendar.Add(NewAppointment());
    std::wstring script = calendar.Write(L"agenda.txt", "select Tokyo\npress OK\n");
    std::string status;
    HostResult run = RunAgenda(
        {L"--store", calendar.Store(), L"agenda", L"--addin", calendar.AddinPath(), L"--script", script},
        [&](AgendaView& view) {
            view.Select({"Call"});
            view.RunAddin();
            status = view.Status();
        });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(status, u8"Call: start 09:05 → 01:05, Location \"Office\" → \"Office-->Tokyo - 9:05 (235)\" "
                      "(AutoDST: Tokyo standard time, device standard time on 2027-01-05)");
}

// The add-in stays loaded from the first Tools > Tarvix to the window's end: every load of
// it takes a TLS slot that its unload never gives back, and a few hundred corrections
// would use them all.
TEST_F(AgendaWindowRun, EveryCorrectionOfOneWindowCallsTheSameLoadOfTheAddin) {
    Calendar calendar;
    calendar.Add(NewAppointment());
    std::wstring script = calendar.Write(L"agenda.txt", "press Cancel\npress Cancel\npress Cancel\n");
    std::vector<DWORD> freeSlots;
    std::vector<HMODULE> loaded;
    HostResult run = RunAgenda(
        {L"--store", calendar.Store(), L"agenda", L"--addin", calendar.AddinPath(), L"--script", script},
        [&](AgendaView& view) {
            view.Select({"Call"});
            for (int i = 0; i < 3; ++i) {
                view.RunAddin();
                DWORD slot = ::TlsAlloc();
                freeSlots.push_back(slot);
                ::TlsFree(slot);
                loaded.push_back(::GetModuleHandleW(calendar.AddinPath().c_str()));
            }
        });
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(freeSlots.size(), 3u);
    EXPECT_NE(freeSlots[0], TLS_OUT_OF_INDEXES);
    EXPECT_EQ(freeSlots, std::vector<DWORD>(3, freeSlots[0]));
    EXPECT_NE(loaded[0], static_cast<HMODULE>(NULL));
    EXPECT_EQ(loaded, std::vector<HMODULE>(3, loaded[0]));
    EXPECT_EQ(::GetModuleHandleW(calendar.AddinPath().c_str()), static_cast<HMODULE>(NULL));
}

}  // namespace
}  // namespace e2e
