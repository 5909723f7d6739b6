// The two data files read into their tables, as the dialog does every time it opens: the
// shipped files, and city lists of 5,000 to 200,000 lines, each against a bare line
// reader (fgets through the same file, nothing kept).
//   bench_zonedata [LINES...]
#include "../BenchTiming.h"
#include "CityData.h"

#include "win32/Module.h"
#include "win32/Utf8.h"

#include "zonedata/CityZoneTables.h"

#include <afxwin.h>

namespace {

CWinApp theBenchApp;  // the module state the class library expects

// The floor to compare the loaders with: the cost of getting the lines through fgets alone. A line
// longer than the buffer comes back in pieces, and each piece adds to the count.
long long ReadLinesBare(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rt");
    char line[150];
    long long count = 0;
    while (std::fgets(line, sizeof line, file) != nullptr) count += line[0] != 0;
    std::fclose(file);
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    AfxWinInitModule(::GetModuleHandleW(NULL));
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoll(argv[i]));
    // Sizes on the command line replace this whole list; they are not added to it.
    if (sizes.empty()) sizes = {533, 5000, 50000, 200000};

    std::string bin = win32::ToUtf8(win32::ModuleFolder());
    std::vector<std::string> shipped = bench::ReadLines(bin + "\\citylist.txt");
    std::vector<std::string> zones = bench::ReadLines(bin + "\\timezones.txt");
    bench::Require(!shipped.empty() && !zones.empty(), "the shipped data files beside the benchmark");

    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    // The process identifier keeps two runs at the same time from writing into each other's
    // folder.
    std::string folder = std::string(temp) + "tarvix-zonedata-bench-" + std::to_string(::GetCurrentProcessId());
    ::CreateDirectoryA(folder.c_str(), NULL);
    ::CopyFileA((bin + "\\timezones.txt").c_str(), (folder + "\\timezones.txt").c_str(), FALSE);
    // The loaders are handed no path, so this must be set before the first of them is timed.
    g_strDataDirectory = CString(std::wstring(folder.begin(), folder.end()).c_str());

    // The table lives inside the lambda, so freeing it is timed with the load. With 21 passes, an
    // odd number, one measured time is the middle one.
    double zoneMs = bench::MedianMs([] {
        CZoneMap table;
        LoadZoneList(table);
    }, 21);
    double zoneBare = bench::MedianMs([&] { ReadLinesBare(folder + "\\timezones.txt"); }, 21);
    bench::PrintRow("LoadZoneList (load and free)", bench::Thousands(static_cast<long long>(zones.size())) + " lines",
                    zoneMs, "bare line reader", zoneBare, 0);

    // The same file name is used for each size, so a list must be written, measured and deleted
    // before the next. Making and writing it stays outside the timed part.
    for (long long size : sizes) {
        std::string path = folder + "\\citylist.txt";
        bench::Require(bench::WriteText(path, bench::MakeCityList(shipped, bench::ZoneKeys(zones), size)),
                       "the benchmark's city list");
        // Twice any whole number plus one is odd, which keeps a single middle value for the median
        // here too.
        int repeats = bench::RepeatsFor(size) * 2 + 1;
        double ms = bench::MedianMs([] {
            CCityMap table;
            LoadCityList(table);
        }, repeats);
        // Reads the very file that was just loaded, with the same number of passes, so that the
        // two times can be compared.
        double bare = bench::MedianMs([&] { ReadLinesBare(path); }, repeats);
        char perLine[64];
        // Milliseconds times 1000 are microseconds: 100 ms for 200,000 lines prints as 0.50 us a
        // line.
        std::snprintf(perLine, sizeof perLine, " lines (%.2f us a line)", ms * 1e3 / static_cast<double>(size));
        bench::PrintRow("LoadCityList (load and free)", bench::Thousands(size) + perLine, ms, "bare line reader", bare, 0);
        ::DeleteFileA(path.c_str());
    }
    ::DeleteFileA((folder + "\\timezones.txt").c_str());
    ::RemoveDirectoryA(folder.c_str());
    return 0;
}
