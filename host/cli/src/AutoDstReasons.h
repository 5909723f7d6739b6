// Why AutoDST set the dialog's boxes, worked out by the add-in's own choice from the same
// data: the selected city's zone (citylist.txt and timezones.txt beside the add-in, the
// platform's zone records), the device's zone, the appointment's start and the note of an
// earlier correction. A box gets a reason only while it stands as AutoDST set it.
#pragma once

#include "host/ui/DialogControls.h"
#include "pim/store/AppointmentStore.h"
#include "zonedata/UtcOffset.h"

#include <map>
#include <string>

class AutoDstReasons : public DstExplainer {
public:
    // appointment: the one the run is about, or null. Reads the setting and the data now.
    AutoDstReasons(const std::wstring& addinPath, const pim::Appointment* appointment);
    DstReasons Explain(const DialogState& state) const override;

private:
    // Whether AutoDST decides the boxes: it is on, and the appointment is timed.
    bool m_explains = false;
    DATE m_start = 0;
    std::wstring m_location;
    std::map<LPARAM, int> m_zoneOfCity;      // city key to zone key
    std::map<int, CUtcOffset> m_offsets;     // zone key to its standard offset, when defined
};

// The rule that moved the start, as the before/after line adds it: " (AutoDST: …)"; empty
// when the start did not move or AutoDST did not set both boxes.
std::string DstRuleSuffix(const pim::Appointment& before, const pim::Appointment* after, const std::string& rule);
