#pragma once

// The scenario file: what the module serves when the program starts. The
// format is described in sim/README.md.

#include <map>
#include <string>
#include <vector>

#include "faultentry.h"
#include "simulator.h"

namespace zpsim::app {

struct DeviceExtras
{
    std::map<int, uint16_t> eepromWords; // on top of the default image
    std::vector<FaultEntry> faults;
};

struct Scenario
{
    Profile profile;
    std::vector<DeviceExtras> extras; // one per device
};

bool parseScenario(const std::string& text, Scenario& out, std::string& error);
bool loadScenario(const std::string& path, Scenario& out, std::string& error);

// What the profile cannot carry: EEPROM words over the default image (the
// checksum word follows them unless the scenario sets it) and start-up faults.
void applyScenario(Simulator& sim, const Scenario& scenario);

} // namespace zpsim::app
