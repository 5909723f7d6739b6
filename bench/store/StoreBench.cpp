// The appointment store read and written as the host does it, on a store file that
// scripts/bench makes (and times Python's json on): bench_store FILE REPEATS prints the
// medians of Load, Save and one locked update (lock, load, change one, save), in ms.
#include "../BenchTiming.h"

#include "pim/store/AppointmentStore.h"

#include <string>

int main(int argc, char** argv) {
    bench::Require(argc >= 2, "a store file: bench_store FILE [REPEATS]");
    std::string narrow(argv[1]);
    std::wstring source(narrow.begin(), narrow.end());
    int repeats = argc >= 3 ? std::atoi(argv[2]) : 5;
    std::wstring path = source + L".bench.json";
    bench::Require(::CopyFileW(source.c_str(), path.c_str(), FALSE) != FALSE, "a copy of the store file");

    pim::StoreError error;
    pim::AppointmentStore loaded(path);
    bench::Require(loaded.Load(error) && !loaded.Items().empty(), "loading the store");
    double loadMs = bench::MedianMs([&] { loaded.Load(error); }, repeats);
    double saveMs = bench::MedianMs([&] { loaded.Save(error); }, repeats);
    pim::AppointmentStore updated(path);
    double updateMs = bench::MedianMs([&] {
        updated.Update([](pim::AppointmentStore& current) {
            current.Items()[0].subject += L"!";
            return true;
        }, error);
    }, repeats);
    std::printf("%zu %.2f %.2f %.2f\n", loaded.Items().size(), loadMs, saveMs, updateMs);
    ::DeleteFileW(path.c_str());
    return 0;
}
