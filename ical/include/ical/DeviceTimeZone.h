// The device's zone as a VTIMEZONE, for appointments made on the device: written in its
// zone, another calendar shows them at the instant they stand for.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ical {

struct DeviceTimeZone {
    std::string tzid;                // the platform's key name ("W. Europe Standard Time")
    std::vector<std::string> lines;  // BEGIN:VTIMEZONE to END:VTIMEZONE
};

// The device's zone with the platform's rules of each year from firstYear to lastYear,
// the last year's rule holding on after it. False when the device's zone has no key name.
bool DescribeDeviceZone(int firstYear, int lastYear, DeviceTimeZone& zone);

// The device's key name; empty when it has none.
std::string DeviceZoneName();

}  // namespace ical
