// The simulator's control-line parser: every line of the input is a command
// to a simulator serving two devices (in an IPC namespace of its own: the
// table's key is fixed). The simulator is made anew now and then, so the
// faults and records that commands leave behind do not pile up.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "console.h"
#include "scenario.h"
#include "simulator.h"

namespace {

constexpr int kInputsPerSimulator = 2000;

struct Served
{
    Served()
    {
        std::string error;
        const std::string text = "[module]\nmajor = 1\n[device]\npath = /dev/ttyS0\n"
                                 "[device]\npath = /dev/hiddev0\nstate = absent\n";
        if (!zpsim::app::parseScenario(text, scenario, error)) {
            __builtin_trap();
        }
        sim = std::make_unique<zpsim::Simulator>(scenario.profile);
        if (!sim->ok()) {
            __builtin_trap();
        }
        zpsim::app::applyScenario(*sim, scenario);
        console = std::make_unique<zpsim::app::Console>(*sim, scenario, [](std::string& why) {
            why = "no X display here";
            return false;
        });
    }

    zpsim::app::Scenario scenario;
    std::unique_ptr<zpsim::Simulator> sim;
    std::unique_ptr<zpsim::app::Console> console;
};

std::unique_ptr<Served> served;
int inputs = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!served || ++inputs % kInputsPerSimulator == 0) {
        served.reset();
        served = std::make_unique<Served>();
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string answer = served->console->execute(text.substr(start, end - start));
        if (answer.rfind("ok", 0) != 0 && answer.rfind("error: ", 0) != 0) {
            __builtin_trap();
        }
        start = end + 1;
    }
    return 0;
}
