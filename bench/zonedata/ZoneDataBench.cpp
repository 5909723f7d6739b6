// The two data files read into their tables, as the dialog does every time it opens:
// the shipped citylist.txt and timezones.txt beside this executable.
#include "../BenchTiming.h"

#include <CityZoneTables.h>

#include "win32/Module.h"

#include <afxwin.h>

namespace {

CWinApp theBenchApp;  // the module state the class library expects

}  // namespace

int main() {
    AfxWinInitModule(::GetModuleHandleW(NULL));
    g_strDataDirectory = win32::ModuleFolder().c_str();
    {
        CCityMap cities;
        CZoneMap zones;
        bench::Require(LoadCityList(cities) == 0 && cities.GetCount() > 0, "citylist.txt beside the benchmark");
        bench::Require(LoadZoneList(zones) == 0 && zones.GetCount() > 0, "timezones.txt beside the benchmark");
        std::printf("shipped data: %d cities, %d zones\n", static_cast<int>(cities.GetCount()),
                    static_cast<int>(zones.GetCount()));
    }
    // Each call fills an empty table and frees it again, as one command's session does.
    bench::Measure("LoadCityList (load and free)", [] {
        CCityMap cities;
        LoadCityList(cities);
    });
    bench::Measure("LoadZoneList (load and free)", [] {
        CZoneMap zones;
        LoadZoneList(zones);
    });
    bench::Measure("both tables, as the dialog opens", [] {
        CCityMap cities;
        CZoneMap zones;
        LoadCityList(cities);
        LoadZoneList(zones);
    });
    return 0;
}
