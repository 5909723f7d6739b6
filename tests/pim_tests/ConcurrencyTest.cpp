#include "PimTestSupport.h"
#include "StoreMembers.h"

#include "pim/store/AppointmentStore.h"
#include "win32/File.h"
#include "win32/Utf8.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

const int kWritesPerWriter = 40;

// One writer's change: a new appointment of its own, and one more on the shared counter,
// which any lost write would leave short.
bool WriteOnce(pim::AppointmentStore& store, const std::wstring& tag, int serial) {
    pim::Appointment appointment;
    appointment.subject = tag + L" " + std::to_wstring(serial);
    appointment.start = 45000 + serial;
    appointment.end = appointment.start + 1.0 / 24;
    appointment.patternStart = appointment.start;
    pim::StoreError error;
    return store.Update(
        [&](pim::AppointmentStore& current) {
            nlohmann::json counter = MemberValue(current.Extra(), "writes");
            SetMemberValue(current.Extra(), "writes", counter.is_number_integer() ? counter.get<int>() + 1 : 1);
            return current.Add(appointment) != 0;
        },
        error);
}

}  // namespace

// Returns 0 when all writes succeeded, 1 when one failed, 2 when a named object could not be
// opened and 3 when go did not come within 60 seconds. The test checks this value as exit code and
// as thread result.
int RunStoreWriter(const std::wstring& path, const std::wstring& tag, int count, const std::wstring& start) {
    // All writers begin together, so that their updates overlap.
    HANDLE ready = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, (start + L" ready").c_str());
    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, (start + L" go").c_str());
    if (!ready || !go) return 2;
    // Must come before the wait: the test sets go only after waiting for three of these releases.
    ReleaseSemaphore(ready, 1, NULL);
    DWORD waited = WaitForSingleObject(go, 60000);
    CloseHandle(ready);
    CloseHandle(go);
    if (waited != WAIT_OBJECT_0) return 3;
    pim::AppointmentStore store(path);
    // Generous: three writers take turns on a slow machine.
    store.SetLockTimeout(60000);
    for (int i = 0; i < count; ++i) {
        if (!WriteOnce(store, tag, i)) return 1;
        Sleep(1);  // a moment for the others to take the lock
    }
    return 0;
}

int RunLockHolder(const std::wstring& path, const std::wstring& holding) {
    HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, holding.c_str());
    if (!held) return 2;
    pim::AppointmentStore store(path);
    pim::StoreError error;
    // The event is set from within the callback, so whoever waits for it knows that the update is
    // under way. The callback never returns, so the 1 below is reached only if Update gives up
    // without calling it.
    store.Update([&](pim::AppointmentStore&) {
        SetEvent(held);
        Sleep(INFINITE);  // until killed, the lock held
        return false;
    }, error);
    return 1;
}

namespace {

TEST(StoreConcurrency, WritersInTwoProcessesAndAThreadLoseNothing) {
    TempFolder folder;
    std::wstring path = folder.File(L"calendar.json");
    std::wstring start = L"pim_tests writers " + std::to_wstring(GetCurrentProcessId());
    HANDLE ready = CreateSemaphoreW(NULL, 0, 3, (start + L" ready").c_str());
    HANDLE go = CreateEventW(NULL, TRUE, FALSE, (start + L" go").c_str());
    ASSERT_TRUE(ready && go);
    std::wstring arguments = L"\"" + path + L"\" " + std::to_wstring(kWritesPerWriter) + L" \"" + start + L"\"";
    HANDLE first = StartSelf(L"--store-writer first " + arguments);
    HANDLE second = StartSelf(L"--store-writer second " + arguments);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    int threadResult = -1;
    std::thread third([&] { threadResult = RunStoreWriter(path, L"third", kWritesPerWriter, start); });
    for (int writer = 0; writer < 3; ++writer) EXPECT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
    SetEvent(go);
    third.join();
    HANDLE children[] = {first, second};
    WaitForMultipleObjects(2, children, TRUE, INFINITE);
    CloseHandle(ready);
    CloseHandle(go);
    for (HANDLE child : children) {
        DWORD code = 99;
        GetExitCodeProcess(child, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(child);
    }
    EXPECT_EQ(threadResult, 0);

    pim::AppointmentStore store(path);
    pim::StoreError error;
    ASSERT_TRUE(store.Load(error)) << win32::ToUtf8(error.message);
    EXPECT_EQ(MemberValue(store.Extra(), "writes"), 3 * kWritesPerWriter);
    std::set<std::wstring> subjects;
    for (const pim::Appointment& appointment : store.Items()) subjects.insert(appointment.subject);
    for (const wchar_t* tag : {L"first", L"second", L"third"})
        for (int i = 0; i < kWritesPerWriter; ++i)
            EXPECT_EQ(subjects.count(std::wstring(tag) + L" " + std::to_wstring(i)), 1u) << tag << i;
    EXPECT_EQ(store.Items().size(), static_cast<size_t>(3 * kWritesPerWriter));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"calendar.json"});
}

// Ten programs queue for the lock at once, each holding it for a third of the wait: the
// last one waits far longer than the wait, yet gives up only when the queue stops moving.
TEST(StoreConcurrency, AQueueLongerThanTheWaitIsWaitedOutWhileItMoves) {
    TempFolder folder;
    std::wstring path = folder.File(L"calendar.json");
    const int kQueued = 10;
    // Seconds: on a busy machine a turn takes well over its hold.
    const DWORD kWait = 3000, kHold = 1000;
    HANDLE go = CreateEventW(NULL, TRUE, FALSE, NULL);
    std::vector<int> saved(kQueued, 0);
    std::vector<std::wstring> errors(kQueued);
    std::vector<std::thread> queue;
    for (int i = 0; i < kQueued; ++i)
        queue.emplace_back([&, i] {
            WaitForSingleObject(go, INFINITE);
            pim::AppointmentStore store(path);
            store.SetLockTimeout(kWait);
            pim::StoreError error;
            saved[i] = store.Update([&](pim::AppointmentStore& current) {
                Sleep(kHold);
                return current.Add(pim::Appointment()) != 0;
            }, error);
            errors[i] = error.message;
        });
    SetEvent(go);
    for (std::thread& thread : queue) thread.join();
    CloseHandle(go);
    for (int i = 0; i < kQueued; ++i) EXPECT_TRUE(saved[i]) << i << ": " << win32::ToUtf8(errors[i]);
    pim::AppointmentStore store(path);
    pim::StoreError error;
    ASSERT_TRUE(store.Load(error));
    EXPECT_EQ(store.Items().size(), static_cast<size_t>(kQueued));
}

TEST(StoreConcurrency, ALockWhoseHolderWasKilledIsFreeAtOnce) {
    TempFolder folder;
    std::wstring path = folder.File(L"calendar.json");
    std::wstring holding = L"pim_tests holder " + std::to_wstring(GetCurrentProcessId());
    HANDLE held = CreateEventW(NULL, TRUE, FALSE, holding.c_str());
    HANDLE holder = StartSelf(L"--hold-lock \"" + path + L"\" \"" + holding + L"\"");
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(WaitForSingleObject(held, 60000), WAIT_OBJECT_0);
    TerminateProcess(holder, 9);
    // TerminateProcess only starts the end of the process. Waiting for the handle makes sure the
    // holder is gone before the lock is tried.
    WaitForSingleObject(holder, INFINITE);
    CloseHandle(holder);
    CloseHandle(held);

    // A lock left by the dead would be waited for this long, and then refused.
    pim::AppointmentStore store(path);
    store.SetLockTimeout(30000);
    pim::StoreError error;
    EXPECT_TRUE(store.Update([](pim::AppointmentStore& s) { return s.Add(pim::Appointment()) != 0; }, error))
        << win32::ToUtf8(error.message);
}

// A program that has the lock file open when its holder lets go (as one of another Wine
// server waiting for it has) finds the name no longer naming that file: else it could take
// the lock of a file on its way out while the next holder takes the new one. And the next
// change does not wait for that program to close it.
TEST(StoreConcurrency, TheLockFileIsOutOfTheWayOnceItsHolderLetsGo) {
    TempFolder folder;
    const std::wstring path = folder.File(L"calendar.json");
    const std::wstring lockPath = path + L".lock";
    win32::FileHandle waiting(INVALID_HANDLE_VALUE);
    pim::AppointmentStore store(path);
    pim::StoreError error;
    ASSERT_TRUE(store.Update(
        [&](pim::AppointmentStore& current) {
            waiting.Reset(CreateFileW(lockPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
            return current.Add(pim::Appointment()) != 0;
        },
        error))
        << win32::ToUtf8(error.message);
    ASSERT_TRUE(waiting.Valid());

    win32::FileIdentity named;
    EXPECT_TRUE(win32::ReadFileIdentity(lockPath, named));
    EXPECT_FALSE(named.exists);
    store.SetLockTimeout(2000);
    EXPECT_TRUE(store.Update([](pim::AppointmentStore& current) { return current.Add(pim::Appointment()) != 0; }, error))
        << win32::ToUtf8(error.message);
    waiting.Close();
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"calendar.json"});
}

}  // namespace
