// Hosts saving at once: pimhost.exe processes adding and editing on one store in parallel,
// while another corrects an appointment through the add-in. Afterwards every write is
// there, each once, and the file loads.
#include "CliSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

using nlohmann::json;

namespace {

const int kWriters = 3;
const int kRoundsPerWriter = 10;
const int kCorrections = 3;

// What one child process did, kept for the main thread: assertions stay on one thread.
struct Step {
    std::string what;
    HostResult result;
};

std::string Text(int number) { return std::to_string(number); }
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Each round: a new appointment, an edit of that one, and an edit of the writer's own
// appointment that every round renames; a lost write shows as a missing or stale record.
std::vector<Step> Writer(const std::wstring& store, const TempFolder& scratch, int writer, LONG ownOid) {
    std::vector<Step> steps;
    std::string tag = "writer " + Text(writer);
    for (int round = 0; round < kRoundsPerWriter; ++round) {
        std::string day = "2024-04-" + std::string(round < 9 ? "0" : "") + Text(round + 1);
        HostResult added =
            RunExe({L"--store", store, L"add", L"--subject", win32::FromUtf8(tag + " round " + Text(round)), L"--start",
                    win32::FromUtf8(day + " 1" + Text(writer) + ":00")},
                   scratch.Path());
        steps.push_back({tag + " add " + Text(round), added});
        std::string oid = FirstLine(added.out);
        steps.push_back({tag + " edit new " + Text(round), RunExe({L"--store", store, L"edit", win32::FromUtf8(oid),
                                                                   L"--location", win32::FromUtf8("edited by " + tag)},
                                                                  scratch.Path())});
        steps.push_back({tag + " edit own " + Text(round),
                         RunExe({L"--store", store, L"edit", std::to_wstring(ownOid), L"--subject",
                                 win32::FromUtf8(tag + " own after round " + Text(round))},
                                scratch.Path())});
    }
    return steps;
}

// Corrections to Tokyo and Lima in turn: each moves the start only when it reads the one
// before (the same city again would move nothing).
std::vector<Step> Corrector(const std::wstring& store, const TempFolder& scratch, LONG oid,
                            const std::wstring scripts[2]) {
    std::vector<Step> steps;
    for (int i = 0; i < kCorrections; ++i)
        steps.push_back({"correction " + Text(i),
                         RunExe({L"--store", store, L"run", L"--script", scripts[i % 2], std::to_wstring(oid)},
                                scratch.Path())});
    return steps;
}

}  // namespace

TEST(ConcurrentHosts, ParallelAddsEditsAndCorrectionsLoseNothing) {
    TempFolder folder;
    std::wstring store = folder.File(L"calendar.json");
    for (int writer = 0; writer < kWriters; ++writer)
        ASSERT_EQ(RunHost({L"--store", store, L"add", L"--subject", win32::FromUtf8("writer " + Text(writer) + " own"),
                           L"--start", L"2024-03-01 08:00"})
                      .out,
                  Text(writer + 1) + "\n");
    LONG corrected = kWriters + 1;
    ASSERT_EQ(RunHost({L"--store", store, L"add", L"--subject", L"Call with Tokyo", L"--start", L"2024-03-05 09:00",
                       L"--location", L"Office"}).status, 0);
    TempFolder scratch;  // the script and the children's output
    const std::wstring scripts[2] = {
        scratch.Write(L"tokyo.txt", CorrectToTokyoScript(false)),
        scratch.Write(L"lima.txt", "select Lima\ncheck \"DST Source\" off\ncheck \"DST Target\" off\npress OK\n")};

    std::vector<std::vector<Step>> results(kWriters + 1);
    std::vector<std::thread> threads;
    for (int writer = 0; writer < kWriters; ++writer)
        threads.emplace_back([&, writer] { results[writer] = Writer(store, scratch, writer, writer + 1); });
    threads.emplace_back([&] { results[kWriters] = Corrector(store, scratch, corrected, scripts); });
    for (std::thread& thread : threads) thread.join();

    std::set<std::string> printedOids;
    for (const std::vector<Step>& steps : results) {
        for (const Step& step : steps) {
            EXPECT_EQ(step.result.status, 0) << step.what << "\n" << step.result.err;
            // A correction tells people what it changed; nothing else writes there.
            if (Contains(step.what, "correction")) {
                EXPECT_TRUE(Contains(step.result.err, "Call with Tokyo: start ")) << step.what << "\n"
                                                                                  << step.result.err;
            } else {
                EXPECT_EQ(step.result.err, "") << step.what;
            }
            if (Contains(step.what, " add ")) {
                EXPECT_TRUE(printedOids.insert(step.result.out).second) << step.what;
            }
        }
    }

    HostResult listed = RunHost({L"--store", store, L"list", L"--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::map<std::string, json> bySubject;
    std::set<long long> oids;
    for (const json& appointment : JsonLines(listed.out)) {
        EXPECT_TRUE(oids.insert(appointment["oid"].get<long long>()).second) << appointment;
        EXPECT_TRUE(bySubject.emplace(appointment["subject"].get<std::string>(), appointment).second) << appointment;
    }
    EXPECT_EQ(oids.size(), static_cast<size_t>(kWriters * kRoundsPerWriter + kWriters + 1));
    for (int writer = 0; writer < kWriters; ++writer) {
        std::string tag = "writer " + Text(writer);
        for (int round = 0; round < kRoundsPerWriter; ++round) {
            auto found = bySubject.find(tag + " round " + Text(round));
            ASSERT_NE(found, bySubject.end()) << tag << " round " << round;
            EXPECT_EQ(found->second["location"], "edited by " + tag);
        }
        auto own = bySubject.find(tag + " own after round " + Text(kRoundsPerWriter - 1));
        ASSERT_NE(own, bySubject.end()) << tag;
        EXPECT_EQ(own->second["oid"], writer + 1);
    }
    // Each correction started from the one before: 9:00 Tokyo time, then Lima's, then Tokyo's.
    json call = bySubject["Call with Tokyo"];
    EXPECT_EQ(call["start"], "2024-03-05 00:00:00");
    EXPECT_EQ(call["location"], "Office-->Tokyo - 9:00 (235)");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"calendar.json"});  // no temporary, no lock
}
