// A receive thread that cannot be created: the start fails cleanly, whatever
// the thread's creation threw, and leaves the port as if never started.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "clock.h"
#include "link_support.h"
#include "port.h"
#include "table.h"

namespace {

// Set on the thread that is to see its next allocation fail.
thread_local bool failNextAllocation = false;

void* Allocate(std::size_t size)
{
    if (failNextAllocation) {
        failNextAllocation = false;
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

// Every form of the global allocator goes through Allocate, so that new and
// delete stay paired whichever form a library uses.
void* operator new(std::size_t size)
{
    if (void* p = Allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

TEST(StartReadThread, OutOfMemoryIsAFailedStart)
{
    // The port has no rings, so its stop at the end waits out a request.
    zentapad::SetTimeScale(0.01);
    tagShareInfo none = linktest::Entry(0, 0);
    CPort port(&none, &none);
    failNextAllocation = true;
    int started = -1;
    EXPECT_NO_THROW(started = port.StartReadThread());
    failNextAllocation = false;
    EXPECT_EQ(started, 0);
    EXPECT_EQ(port.threadRunning.load(), 0);
    EXPECT_EQ(port.threadStopped.load(), 1);
    EXPECT_EQ(port.SyncModuleData(), 0);
    EXPECT_EQ(port.RegNotification(nullptr, nullptr), nullptr);
    // Nothing is left half started: the next start works.
    EXPECT_EQ(port.StartReadThread(), 1);
}

} // namespace
