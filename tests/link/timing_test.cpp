// The module's real timing, kept by this one test: a request that gets no
// answer writes its frame three times, one 4.5 s wait apart, and gives up
// after 13.5 s.

#include <gtest/gtest.h>

#include <chrono>

#include "link_support.h"
#include "port.h"
#include "records.h"

namespace {

using namespace std::chrono_literals;

TEST(RealTiming, RequestTimesOutAfterThreeAttemptsWhenModuleIsSilent)
{
    zpsim::Simulator sim(linktest::OneDevice());
    ASSERT_TRUE(sim.ok()) << sim.error();
    sim.addFault(0, zpsim::Fault{zpsim::Fault::Silent, 0x00, 0x48});
    auto port = linktest::PortOn(sim);
    port->Open();
    ASSERT_EQ(port->StartReadThread(), 1);

    tagBeepInfo beep{};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port->GetBeepInfo(&beep), 0);
    const auto took = std::chrono::steady_clock::now() - start;

    const auto frames = sim.frames(0);
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& frame : frames) {
        EXPECT_EQ(linktest::toHex(frame.bytes), "0A 02 00 48");
    }
    // Each attempt waits 150 ticks of 30 ms; sleeps only ever run long.
    for (size_t i = 1; i < frames.size(); ++i) {
        const auto gap = frames[i].at - frames[i - 1].at;
        EXPECT_GE(gap, 4490ms) << "between writes " << i << " and " << i + 1;
        EXPECT_LT(gap, 6500ms) << "between writes " << i << " and " << i + 1;
    }
    EXPECT_GE(took, 13500ms);
    EXPECT_LT(took, 20s);
}

} // namespace
