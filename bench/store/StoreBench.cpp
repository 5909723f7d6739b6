// The appointment store with 1000 appointments: loading, saving (temporary file, flush,
// replace) and one locked read-modify-write, on a file in the temp folder.
#include "../BenchTiming.h"

#include "pim/store/AppointmentStore.h"

#include "win32/TempFolder.h"

#include <string>

namespace {

const int kAppointments = 1000;

// A year of appointments like a user's: notes in some Locations, a few all-day or weekly.
void Fill(pim::AppointmentStore& store) {
    for (int i = 0; i < kAppointments; ++i) {
        pim::Appointment a;
        a.subject = L"Meeting " + std::to_wstring(i) + L" about the quarterly plan";
        a.location = i % 3 == 0 ? L"Office-->Tokyo - 9:30 (235)" : L"Room " + std::to_wstring(i % 40);
        a.start = 45292.0 + i * 0.37;  // from 2024-01-01, spread over the year
        a.end = a.start + 1.0 / 24;
        a.allDay = i % 50 == 0;
        a.recurring = i % 20 == 0;
        a.patternStart = a.start;
        store.Add(a);
    }
}

}  // namespace

int main() {
    win32::TempFolder folder(L"tarvix-store-bench");
    std::wstring path = folder.File(L"calendar.json");
    pim::StoreError error;
    {
        pim::AppointmentStore store(path);
        Fill(store);
        bench::Require(store.Save(error), "the first save of the store");
    }
    pim::AppointmentStore loaded(path);
    bench::Require(loaded.Load(error) && loaded.Items().size() == kAppointments, "loading the saved store");
    std::printf("store: %d appointments\n", kAppointments);

    bench::Measure("Load, 1000 appointments", [&] { loaded.Load(error); });
    bench::Measure("Save, 1000 appointments", [&] { loaded.Save(error); });
    pim::AppointmentStore updated(path);
    bench::Measure("Update (lock, load, change one, save)", [&] {
        updated.Update([](pim::AppointmentStore& current) {
            current.Items()[0].subject += L"!";
            return true;
        }, error);
    });
    return 0;
}
