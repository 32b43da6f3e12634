#pragma once

// A fault as a person writes it, in a scenario file or on the control
// channel, and how it is put onto a running simulator.
//
//   silent [class=HH] [code=HH] [uses=N]      no reply
//   delay MS [class=HH] [code=HH] [uses=N]    reply MS milliseconds late
//   short BYTES [class=HH] [code=HH] [uses=N] reply cut to BYTES payload bytes
//   eeprom ADDR                               EEPROM word ADDR never answers
//   ring to|from HEAD TAIL SIZE               ring header overwritten as given

#include <string>
#include <vector>

#include "simulator.h"

namespace zpsim::app {

struct FaultEntry
{
    enum What
    {
        Reply,
        FailingWord,
        RingHeader
    };
    What what = Reply;
    Fault fault;
    int word = 0;
    Ring ring = Ring::ToModule;
    int32_t head = 0;
    int32_t tail = 0;
    int32_t size = 0;
};

// Reads the words of one fault; false with `error` set when they are not one.
bool parseFault(const std::vector<std::string>& words, FaultEntry& out, std::string& error);

void applyFault(Simulator& sim, int dev, const FaultEntry& entry);

} // namespace zpsim::app
