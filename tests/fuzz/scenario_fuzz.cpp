// The simulator's scenario parser over any text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    zpsim::app::Scenario scenario;
    std::string error;
    if (zpsim::app::parseScenario(text, scenario, error)) {
        // A scenario that parses has one set of extras per device, and no more
        // devices than the table has slots.
        if (scenario.extras.size() != scenario.profile.devices.size() ||
            scenario.profile.devices.size() > 10) {
            __builtin_trap();
        }
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
