// The test program; run with --store-writer it is instead one of the concurrent writers
// of the concurrency test, with --hold-lock a holder of the lock that gets killed.
#include "PimTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <shellapi.h>

int main(int argc, char** argv) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    // --store-writer <tag> <store> <count> <start>
    if (arguments && count == 6 && std::wstring(arguments[1]) == L"--store-writer") {
        int result = RunStoreWriter(arguments[3], arguments[2], _wtoi(arguments[4]), arguments[5]);
        LocalFree(arguments);
        return result;
    }
    // --hold-lock <store> <holding>
    if (arguments && count == 4 && std::wstring(arguments[1]) == L"--hold-lock") {
        int result = RunLockHolder(arguments[2], arguments[3]);
        LocalFree(arguments);
        return result;
    }
    if (arguments) LocalFree(arguments);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
