// Resource identifiers of Tarvix.dll.
#pragma once

#define IDD_TARGET_CITY  129

// Each control has its own number, since a dialog looks its controls up by identifier.
#define IDC_CITY_LIST    1000
#define IDC_ZONE_TEXT    1001
#define IDC_OK_BUTTON    1002
#define IDC_HINT_TEXT    1003
#define IDC_VERSION_TEXT 1004
#define IDC_NOTICE_TEXT  1005
#define IDC_DST_TARGET   1006
#define IDC_DST_SOURCE   1007
