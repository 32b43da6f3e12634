// The ring operations on storage of exactly the attached size, so that any
// access outside it is caught by the address sanitizer and by the guard bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "fifo.h"

namespace {

// Drives the fifo.h operations on a ring laid inside one heap block: header, then storage, with
// filler bytes at both ends. Each test sets head, tail and size by hand, passes the attached room
// to the operations as their last argument, and checks what they return and what they leave
// behind. Parameterised suites cover unusable headers and purge amounts. The remaining tests cover
// capacity, wrapping, a header size below the room, and one writer thread against one reader.
constexpr uint8_t kGuard = 0xA5;
constexpr int kGuardBytes = 16;

// A ring header and `room` storage bytes, with guard bytes on both sides that
// the operations must never touch.
class Ring
{
public:
    // The order of the two fills matters: the first paints the whole block with the guard value,
    // the second clears header and storage and leaves only the outer 16 bytes on each side
    // painted. A new ring therefore has size 0 and takes no bytes until header() gives it a size.
    explicit Ring(int room)
        : room_(room), bytes_(new uint8_t[kGuardBytes * 2 + FIFO_HEADER_SIZE + room])
    {
        std::memset(bytes_.get(), kGuard, kGuardBytes * 2 + FIFO_HEADER_SIZE + room);
        std::memset(bytes_.get() + kGuardBytes, 0, FIFO_HEADER_SIZE + room);
    }
    tagPortFIFO* fifo() { return reinterpret_cast<tagPortFIFO*>(bytes_.get() + kGuardBytes); }
    int room() const { return room_; }
    // Stores the values unchecked, so that a test can plant a header that breaks the rules. The
    // stores are plain, so call it before a second thread uses the ring.
    void header(int32_t head, int32_t tail, int32_t size)
    {
        fifo()->head = head;
        fifo()->tail = tail;
        fifo()->size = size;
    }
    uint8_t at(int i) { return FifoStorage(fifo())[i]; }
    // One index walks both guards at once. The rear guard starts right behind the storage, or
    // right behind the header when the room is 0.
    bool guardsIntact() const
    {
        const uint8_t* after = bytes_.get() + kGuardBytes + FIFO_HEADER_SIZE + room_;
        for (int i = 0; i < kGuardBytes; ++i) {
            if (bytes_[i] != kGuard || after[i] != kGuard) {
                return false;
            }
        }
        return true;
    }
    // Queues the values 0, 1, 2 and so on, and keeps trying after a refusal, so the sum of the 0
    // or 1 results is the number of bytes that fitted.
    int fill(int n)
    {
        int queued = 0;
        for (int i = 0; i < n; ++i) {
            queued += WriteFifo(fifo(), static_cast<char>(i), room_);
        }
        return queued;
    }

private:
    int room_;
    std::unique_ptr<uint8_t[]> bytes_;
};

// Here room is the storage really attached, while size is only what the header claims; the two may
// disagree.
struct BadHeader
{
    std::string name;
    int room;
    int32_t head, tail, size;
};

void PrintTo(const BadHeader& row, std::ostream* os)
{
    *os << row.name;
}

class RingWithBadHeader : public ::testing::TestWithParam<BadHeader>
{
};

// A bad header reads as empty and full at once, which stops readers and writers alike. The 'x' in
// c shows that a failed read leaves its output alone, and the purge answers 1 because it finds
// nothing to drop.
TEST_P(RingWithBadHeader, IsEmptyAndFullAndNeverTouchedOutsideItsStorage)
{
    const BadHeader& row = GetParam();
    Ring ring(row.room);
    ring.header(row.head, row.tail, row.size);
    char c = 'x';
    char buf[16] = {};
    EXPECT_EQ(IsFifoEmpty(ring.fifo(), ring.room()), 1);
    EXPECT_EQ(IsFifoFull(ring.fifo(), ring.room()), 1);
    EXPECT_EQ(WriteFifo(ring.fifo(), 'a', ring.room()), 0);
    EXPECT_EQ(ReadFifo(ring.fifo(), &c, ring.room()), 0);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(WrtieFifoBuffer(ring.fifo(), buf, sizeof buf, ring.room()), 0);
    EXPECT_EQ(ReadFifoBuffer(ring.fifo(), buf, sizeof buf, ring.room()), 0);
    EXPECT_EQ(PurgeFifoBuffer(ring.fifo(), 512, ring.room()), 1);
    EXPECT_TRUE(ring.guardsIntact());
    // The peer's header is never repaired or moved by this side.
    EXPECT_EQ(ring.fifo()->head, row.head);
    EXPECT_EQ(ring.fifo()->tail, row.tail);
    EXPECT_EQ(ring.fifo()->size, row.size);
}

// Each row breaks one rule: size must be positive and no larger than the room, and head and tail
// must lie in 0 to size - 1. HeadEqualsSize, for example, has 8 where 7 is the last slot.
INSTANTIATE_TEST_SUITE_P(Headers, RingWithBadHeader,
                         ::testing::Values(BadHeader{"SizeZero", 8, 0, 0, 0},
                                           BadHeader{"SizeNegative", 8, 0, 3, -8},
                                           BadHeader{"SizeAboveAttachedStorage", 8, 0, 5, 9},
                                           BadHeader{"SizeHuge", 8, 2, 7, 0x7FFFFFFF},
                                           BadHeader{"HeadEqualsSize", 8, 8, 3, 8},
                                           BadHeader{"HeadNegative", 8, -1, 3, 8},
                                           BadHeader{"TailEqualsSize", 8, 0, 8, 8},
                                           BadHeader{"TailNegative", 8, 2, -5, 8},
                                           BadHeader{"NothingAttached", 0, 0, 1, 8}),
                         [](const auto& info) { return info.param.name; });

// One slot stays unused, because equal head and tail already mean empty. Eight writes therefore
// queue seven bytes, and tail stops at 7.
TEST(Ring, OfSizeEightTakesSevenBytesAndWrapsTailToZero)
{
    Ring ring(8);
    ring.header(0, 0, 8);
    EXPECT_EQ(ring.fill(8), 7);
    EXPECT_EQ(IsFifoFull(ring.fifo(), 8), 1);
    EXPECT_EQ(ring.fifo()->tail, 7);

    char c = 0;
    ASSERT_EQ(ReadFifo(ring.fifo(), &c, 8), 1);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(ring.fifo()->head, 1);
    // The read moved head to 1, so slot 7 may now be filled. Tail then wraps from 7 to 0, directly
    // behind head, and the ring is full again.
    ASSERT_EQ(WriteFifo(ring.fifo(), 'z', 8), 1);
    EXPECT_EQ(ring.at(7), 'z');
    EXPECT_EQ(ring.fifo()->tail, 0);
    EXPECT_EQ(IsFifoFull(ring.fifo(), 8), 1);
    EXPECT_TRUE(ring.guardsIntact());
}

TEST(Ring, ReadsBytesBackInOrderAcrossTheWrap)
{
    Ring ring(8);
    // Starting at 6, the five bytes go to slots 6, 7, 0, 1 and 2. Reading them back moves head to
    // 3, where tail already stands.
    ring.header(6, 6, 8);
    char in[5] = {'a', 'b', 'c', 'd', 'e'};
    EXPECT_EQ(WrtieFifoBuffer(ring.fifo(), in, 5, 8), 5);
    char out[8] = {};
    EXPECT_EQ(ReadFifoBuffer(ring.fifo(), out, 8, 8), 5);
    EXPECT_EQ(std::string(out, 5), "abcde");
    EXPECT_EQ(IsFifoEmpty(ring.fifo(), 8), 1);
    EXPECT_EQ(ring.fifo()->head, 3);
}

TEST(Ring, BufferWriteToAFullRingDropsWhatDoesNotFit)
{
    Ring ring(8);
    ring.header(0, 0, 8);
    char in[10] = {};
    EXPECT_EQ(WrtieFifoBuffer(ring.fifo(), in, 10, 8), 7);
    EXPECT_EQ(WrtieFifoBuffer(ring.fifo(), in, 0, 8), 0);
    EXPECT_EQ(WrtieFifoBuffer(ring.fifo(), in, -3, 8), 0);
    EXPECT_TRUE(ring.guardsIntact());
}

TEST(Ring, UsesTheHeaderSizeWhenLessThanTheAttachedStorage)
{
    Ring ring(64);
    ring.header(0, 0, 4);
    // The wrap follows the header's 4, not the room of 64, so three bytes fit.
    EXPECT_EQ(ring.fill(10), 3);
    EXPECT_EQ(ring.fifo()->tail, 3);
}

// The writer publishes tail only after the byte is stored, and the reader
// frees a slot only after taking its byte: across a small ring that wraps
// thousands of times, every byte arrives once and in order.
TEST(Ring, CarriesAStreamBetweenTwoThreadsInOrder)
{
    constexpr int kBytes = 100000;
    Ring ring(16);
    ring.header(0, 0, 16);
    std::thread writer([&] {
        char chunk[5];
        for (int sent = 0; sent < kBytes;) {
            const int n = std::min<int>(sizeof chunk, kBytes - sent);
            for (int i = 0; i < n; ++i) {
                // The pattern repeats every 251 bytes, which is no multiple of the ring's 16, so a
                // byte that is one lap out of place has a wrong value.
                chunk[i] = static_cast<char>((sent + i) % 251);
            }
            const int queued = WrtieFifoBuffer(ring.fifo(), chunk, n, ring.room());
            // Only accepted bytes count. If 3 of 5 fit at sent = 10, the next chunk is rebuilt
            // from 13, so nothing is skipped or sent twice.
            sent += queued;
            if (queued < n) {
                std::this_thread::yield();
            }
        }
    });
    int received = 0;
    int misplaced = 0;
    while (received < kBytes) {
        char chunk[7];
        const int n = ReadFifoBuffer(ring.fifo(), chunk, sizeof chunk, ring.room());
        for (int i = 0; i < n; ++i, ++received) {
            // The cast is needed where char is signed, since pattern values from 128 to 250 would
            // otherwise compare as negative.
            misplaced += static_cast<unsigned char>(chunk[i]) != received % 251 ? 1 : 0;
        }
        if (n == 0) {
            std::this_thread::yield();
        }
    }
    // The writer uses the ring by reference, so it must have finished before the last checks and
    // before the ring is destroyed.
    writer.join();
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(IsFifoEmpty(ring.fifo(), ring.room()), 1);
    EXPECT_TRUE(ring.guardsIntact());
}

struct Purge
{
    std::string name;
    int held;
    int n;
    int result;
    int left;
};

void PrintTo(const Purge& row, std::ostream* os)
{
    *os << row.name;
}

class RingPurge : public ::testing::TestWithParam<Purge>
{
};

TEST_P(RingPurge, DropsUpToNBytesAndSaysWhetherItRanEmpty)
{
    const Purge& row = GetParam();
    Ring ring(1024);
    ring.header(0, 0, 1024);
    ASSERT_EQ(ring.fill(row.held), row.held);
    EXPECT_EQ(PurgeFifoBuffer(ring.fifo(), row.n, 1024), row.result);
    char out[1024];
    EXPECT_EQ(ReadFifoBuffer(ring.fifo(), out, sizeof out, 1024), row.left);
}

// The result is 1 only when fewer than n bytes were held. Purging 512 of 600 leaves 88 and gives
// 0; holding exactly 512 also gives 0, although the ring ends up empty.
INSTANTIATE_TEST_SUITE_P(Amounts, RingPurge,
                         ::testing::Values(Purge{"TenBytes", 10, 512, 1, 0},
                                           Purge{"SixHundredBytes", 600, 512, 0, 88},
                                           Purge{"ExactlyN", 512, 512, 0, 0},
                                           Purge{"Empty", 0, 512, 1, 0},
                                           Purge{"NothingAsked", 10, 0, 0, 10}),
                         [](const auto& info) { return info.param.name; });

} // namespace
