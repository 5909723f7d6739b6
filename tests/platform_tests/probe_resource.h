// Resource identifiers of the test dialogs.
#pragma once

#define IDD_PROBE 100
#define IDD_MISSING 101

#define IDC_PROBE_LIST 1000
#define IDC_PROBE_ZONE 1001
#define IDC_PROBE_GO 1002
#define IDC_PROBE_HINT 1003
#define IDC_PROBE_CHECK 1006
#define IDC_PROBE_NAME 1008

#define ID_PROBE_COMMAND 40001
