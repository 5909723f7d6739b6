// The state of one run of the command: the Pocket Outlook application, the selected
// appointment and the two reference tables.
#pragma once

#include <afxwin.h>
#include <pimstore.h>

#include "zonedata/CityZoneTables.h"

class CPimSession {
public:
    // Creates the application and logs on with hWnd; on any failure m_pOutlookApp is empty.
    explicit CPimSession(HWND hWnd);
    // Empties the zone table, then the city table, releases the appointment, and logs off
    // and releases the application.
    ~CPimSession();

    IPOutlookApp* m_pOutlookApp;
    IAppointment* m_pAppointment;
    CCityMap m_mapCities;
    CZoneMap m_mapZones;

private:
    CPimSession(const CPimSession&);
    CPimSession& operator=(const CPimSession&);
};

// The session of the running command; valid only while the command runs.
extern CPimSession* g_pSession;
// The object identifier of the selected appointment.
extern LONG g_lSelectedOid;
