#pragma once

// The control channel's commands, one line in, one line out ("ok ..." or
// "error: ..."). A command that is refused changes nothing.

#include <functional>
#include <string>
#include <vector>

#include "pointer.h"
#include "scenario.h"
#include "simulator.h"

namespace zpsim::app {

class Console
{
public:
    // Opens the X pointer for `pointer on`; false with a reason when it cannot.
    using PointerOpener = std::function<bool(std::string& error)>;

    Console(Simulator& sim, const Scenario& scenario, PointerOpener openPointer);

    std::string execute(const std::string& line);
    bool quitRequested() const { return quit_; }

    // The device the X pointer is forwarded to, or -1.
    int pointerDevice() const { return pointerDevice_; }
    // One pointer sample in controller units: a pen-down report for each
    // press and a pen-up report for each release, in their order, and a
    // pen-down report at every sample while button 1 is held.
    void pointerSample(const PointerSample& sample);

private:
    using Args = std::vector<std::string>;
    std::string plug(const Args& a, bool attached);
    std::string touch(const Args& a);
    std::string stroke(const Args& a);
    std::string lift(const Args& a);
    std::string fault(const Args& a);
    std::string clear(const Args& a);
    std::string setRecord(const Args& a, const std::string& line);
    std::string writeTable(const Args& a);
    std::string pointer(const Args& a);
    void releasePointer();
    std::string dump() const;

    bool device(const std::string& text, int& dev, std::string& error) const;

    Simulator& sim_;
    const Scenario& scenario_;
    PointerOpener openPointer_;
    int pointerDevice_ = -1;
    bool pointerDown_ = false;
    bool quit_ = false;
};

// The simulator's state as one line of JSON.
std::string dumpJson(const Simulator& sim, const Scenario& scenario);

} // namespace zpsim::app
