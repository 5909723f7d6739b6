// Why AutoDST set the dialog's boxes, worked out by the add-in's own rules from the same
// data: the selected city's zone (citylist.txt and timezones.txt beside the add-in, the
// platform's zone records), the device's zone and the appointment's start. A box gets a
// reason only when it stands as AutoDST sets it for a first correction.
#pragma once

#include "host/ui/DialogControls.h"
#include "pim/store/AppointmentStore.h"

#include <map>
#include <string>

class AutoDstReasons : public DstExplainer {
public:
    // appointment: the one the run is about, or null. Reads the setting and the data now.
    AutoDstReasons(const std::wstring& addinPath, const pim::Appointment* appointment);
    DstReasons Explain(const DialogState& state) const override;

private:
    // Whether AutoDST decides the boxes by the start as it stands: it is on, and the
    // appointment is timed and carries no note of an earlier correction.
    bool m_explains = false;
    DATE m_start = 0;
    std::map<LPARAM, int> m_zoneOfCity;     // city key to zone key
    std::map<int, int> m_standardMinutes;   // zone key to its standard offset east of UTC
};

// The rule that moved the start, as the before/after line adds it: " (AutoDST: …)"; empty
// when the start did not move or AutoDST did not set both boxes.
std::string DstRuleSuffix(const pim::Appointment& before, const pim::Appointment* after, const std::string& rule);
