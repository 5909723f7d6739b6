// The Calendar window: each menu command and key on a store of two appointments, the
// store and the list as they are after it.
#include "AgendaRun.h"
#include "HostHarness.h"

#include "host/ui/AgendaWindow.h"
#include "win32/Utf8.h"

#include <commctrl.h>

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

const int kSubjectColumn = 2;

// Each appointment as subject, start, end, location and rule, from list --json.
json StoreState(const std::wstring& store) {
    HostResult listed = RunHost({L"--store", store, L"list", L"--json"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    json state = json::array();
    for (const json& a : JsonLines(listed.out))
        state.push_back({a["subject"], a["start"].get<std::string>().substr(0, 16),
                         a["end"].get<std::string>().substr(0, 16), a["location"], a["recurrence"]});
    return state;
}

void Add(const std::wstring& store, const std::wstring& subject, const std::wstring& start, const std::wstring& end,
         const std::wstring& location) {
    HostResult added = RunHost({L"--store", store, L"add", L"--subject", subject, L"--start", start, L"--end", end,
                                L"--location", location});
    ASSERT_EQ(added.status, 0) << added.err;
}

std::vector<std::string> Subjects(const AgendaView& view) {
    std::vector<std::string> subjects;
    for (const auto& row : view.Rows()) subjects.push_back(row[kSubjectColumn]);
    return subjects;
}

std::vector<std::string> SelectedSubjects(const AgendaView& view) {
    std::vector<std::string> selected;
    std::vector<std::vector<std::string>> rows = view.Rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (ListView_GetItemState(view.list, static_cast<int>(i), LVIS_SELECTED)) selected.push_back(rows[i][kSubjectColumn]);
    return selected;
}

AgendaAnswer Form(const std::wstring& subject, const std::wstring& start, const std::wstring& end,
                  const std::wstring& location, int recurrence = -1) {
    AgendaAnswer answer;
    answer.subject = subject;
    answer.start = start;
    answer.end = end;
    answer.location = location;
    answer.recurrence = recurrence;
    return answer;
}

AgendaAnswer Box(int button, bool thenCancel = false) {
    AgendaAnswer answer;
    answer.kind = AgendaAnswer::kBox;
    answer.box = button;
    answer.thenCancel = thenCancel;
    return answer;
}

AgendaAnswer Cancel() {
    AgendaAnswer answer;
    answer.kind = AgendaAnswer::kCancel;
    return answer;
}

AgendaAnswer Day(const std::wstring& day) {
    AgendaAnswer answer;
    answer.kind = AgendaAnswer::kDay;
    answer.day = day;
    return answer;
}

const json kCall = {"Call", "2027-01-05 09:05", "2027-01-05 10:00", "Office", nullptr};
const json kReview = {"Review", "2027-01-07 14:00", "2027-01-07 15:00", "Room 2", nullptr};

}  // namespace

TEST(Agenda, MenuCommandsAndKeysChangeTheStoreAsTheCommandsDo) {
    struct Case {
        const char* name;
        std::vector<std::string> select;
        std::function<void(AgendaView&, const std::wstring& store)> act;
        std::vector<AgendaAnswer> answers;
        json store;                         // after
        std::vector<std::string> rows;      // the subjects the list shows after
        std::vector<std::string> selected;  // and those selected
        std::string status;                 // a part of the status bar's text
        std::string box;                    // a part of the first box's text
    } cases[] = {
        {"Edit > New", {}, [](AgendaView& v, const std::wstring&) { v.Command(kAgendaNew); },
         {Form(L"Lunch", L"2027-01-06 12:00", L"2027-01-06 13:00", L"Caf\u00E9")},
         {kCall, {"Lunch", "2027-01-06 12:00", "2027-01-06 13:00", u8"Café", nullptr}, kReview},
         {"Call", "Lunch", "Review"}, {"Lunch"}, "Added \"Lunch\"", ""},
        {"Ctrl+N, repeating weekly", {"Review"}, [](AgendaView& v, const std::wstring&) { v.Key('N', true); },
         {Form(L"Standup", L"", L"", L"", 2)}, json::array(), {}, {}, "", ""},
        {"Enter edits: a new start moves the end", {"Call"},
         [](AgendaView& v, const std::wstring&) { v.Key(VK_RETURN); }, {Form(L"", L"2027-01-05 11:00", L"", L"")},
         {{"Call", "2027-01-05 11:00", "2027-01-05 11:55", "Office", nullptr}, kReview}, {"Call", "Review"},
         {"Call"}, "Saved \"Call\"", ""},
        {"Edit > Edit, a bad date: said, nothing saved", {"Call"},
         [](AgendaView& v, const std::wstring&) { v.Command(kAgendaEdit); },
         {Form(L"", L"tomorrow", L"", L""), Box(IDOK, true)}, {kCall, kReview}, {"Call", "Review"}, {"Call"}, "",
         "bad date \"tomorrow\""},
        {"Edit > Edit, the end before the start", {"Review"},
         [](AgendaView& v, const std::wstring&) { v.Command(kAgendaEdit); },
         {Form(L"", L"", L"2027-01-07 13:00", L""), Box(IDOK, true)}, {kCall, kReview}, {"Call", "Review"},
         {"Review"}, "", "the end would be before the start"},
        {"Del, Yes", {"Review"}, [](AgendaView& v, const std::wstring&) { v.Key(VK_DELETE); }, {Box(IDYES)},
         {kCall}, {"Call"}, {"Call"}, "Deleted 1 appointment", "Delete \"Review\" (Thu 2027-01-07, 14:00"},
        {"Edit > Delete, No", {"Review"}, [](AgendaView& v, const std::wstring&) { v.Command(kAgendaDelete); },
         {Box(IDNO)}, {kCall, kReview}, {"Call", "Review"}, {"Review"}, "", "Delete \"Review\""},
        {"Del on two selected", {"Call", "Review"}, [](AgendaView& v, const std::wstring&) { v.Key(VK_DELETE); },
         {Box(IDYES)}, json::array(), {}, {}, "Deleted 2 appointments", "Delete the 2 appointments selected?"},
        {"F5 shows what another program changed", {"Review"},
         [](AgendaView& v, const std::wstring& store) {
             Add(store, L"Other", L"2027-01-06 08:00", L"2027-01-06 09:00", L"");
             v.Key(VK_F5);
         },
         {}, {kCall, {"Other", "2027-01-06 08:00", "2027-01-06 09:00", "", nullptr}, kReview},
         {"Call", "Other", "Review"}, {"Review"}, "3 appointments", ""},
        {"so does the window becoming active", {"Call"},
         [](AgendaView& v, const std::wstring& store) {
             Add(store, L"Other", L"2027-01-08 08:00", L"2027-01-08 09:00", L"");
             ::SendMessageW(v.window, WM_ACTIVATE, WA_ACTIVE, 0);
         },
         {}, {kCall, kReview, {"Other", "2027-01-08 08:00", "2027-01-08 09:00", "", nullptr}},
         {"Call", "Review", "Other"}, {"Call"}, "", ""},
        {"File > Import shows the file dialog; cancelled, nothing is read", {"Call"},
         [](AgendaView& v, const std::wstring&) { v.Command(kAgendaImport); }, {Cancel()}, {kCall, kReview},
         {"Call", "Review"}, {"Call"}, "", ""},
        {"File > Export shows it too", {"Review"}, [](AgendaView& v, const std::wstring&) { v.Command(kAgendaExport); },
         {Cancel()}, {kCall, kReview}, {"Call", "Review"}, {"Review"}, "", ""},
        {"Ctrl+G goes to the first appointment of that day or after", {"Call"},
         [](AgendaView& v, const std::wstring&) { v.Key('G', true); }, {Day(L"2027-01-06")}, {kCall, kReview},
         {"Call", "Review"}, {"Review"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::wstring store = folder.File(L"store.json");
        Add(store, L"Call", L"2027-01-05 09:05", L"2027-01-05 10:00", L"Office");
        Add(store, L"Review", L"2027-01-07 14:00", L"2027-01-07 15:00", L"Room 2");
        std::vector<std::string> rows, selected, boxes;
        std::string status;
        size_t unanswered = 0;
        std::vector<std::string> unexpected;
        HostResult run = RunAgenda({L"--store", store, L"agenda", L"--addin", FixturePath()}, [&](AgendaView& view) {
            view.answers.assign(c.answers.begin(), c.answers.end());
            view.Select(c.select);
            c.act(view, store);
            rows = Subjects(view);
            selected = SelectedSubjects(view);
            status = view.Status();
            boxes = view.boxes;
            unanswered = view.answers.size();
            unexpected = view.unexpected;
        });
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(unanswered, 0u);
        EXPECT_EQ(unexpected, std::vector<std::string>());
        if (std::string(c.name) == "Ctrl+N, repeating weekly") {
            // The day selected is the new one's, its times as typed by default.
            json added = StoreState(store)[1];
            EXPECT_EQ(added, json({"Standup", "2027-01-07 09:00", "2027-01-07 10:00", "", "weekly"}));
            continue;
        }
        EXPECT_EQ(StoreState(store), c.store);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(selected, c.selected);
        EXPECT_NE(status.find(c.status), std::string::npos) << status;
        if (!c.box.empty()) {
            ASSERT_FALSE(boxes.empty());
            EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0];
        }
    }
}

TEST(Agenda, ShowsEachDayOnceFromTodayOnWithTimesNotesAndKinds) {
    TempFolder folder;
    std::wstring store = folder.File(L"store.json");
    Add(store, L"Long ago", L"2001-03-04 10:00", L"2001-03-04 11:00", L"");
    Add(store, L"Call", L"2099-01-05 09:05", L"2099-01-05 10:00", L"Office-->Lima - 9:05 (45)");
    Add(store, L"Late", L"2099-01-05 23:00", L"2099-01-06 01:00", L"");
    HostResult allDay = RunHost({L"--store", store, L"add", L"--subject", L"Holiday", L"--start", L"2099-01-06",
                                 L"--all-day", L"--recurring", L"yearly"});
    ASSERT_EQ(allDay.status, 0) << allDay.err;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> selected;
    HostResult run = RunAgenda({L"--store", store}, [&](AgendaView& view) {
        rows = view.Rows();
        selected = SelectedSubjects(view);
    });
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(rows.size(), 4u);
    std::vector<std::vector<std::string>> expected = {
        {"Sun 2001-03-04", u8"10:00–11:00", "Long ago", "", ""},
        {"Mon 2099-01-05", u8"09:05–10:00", "Call", "Office-->Lima - 9:05 (45)", ""},
        {"", u8"23:00–2099-01-06 01:00", "Late", "", ""},
        {"Tue 2099-01-06", "all day", "Holiday", "", "all-day, recurring yearly"}};
    EXPECT_EQ(rows, expected);
    // Today's (or the next) appointment is the selected one.
    EXPECT_EQ(selected, std::vector<std::string>({"Call"}));
}
