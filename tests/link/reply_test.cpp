// The reply callbacks on their own, fed payloads of exactly the delivered
// size so that a read past a short reply is caught by the address sanitizer.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "link_support.h"
#include "request.h"

namespace {

using linktest::hex;
using linktest::HexOf;

// A reply payload (class byte first) in a heap block of its own length.
class Payload
{
public:
    explicit Payload(const std::string& text)
    {
        const linktest::Bytes bytes = hex(text);
        length_ = bytes.size();
        data_ = std::make_unique<unsigned char[]>(length_);
        std::memcpy(data_.get(), bytes.data(), length_);
    }
    unsigned long length() const { return length_; }
    void* data() { return data_.get(); }

private:
    unsigned long length_ = 0;
    std::unique_ptr<unsigned char[]> data_;
};

TEST(ReplyCallbacks, ShortRecordReplyLeavesTheRecordAloneAlsoForALaterFullReply)
{
    unsigned char record[4];
    std::memset(record, 0xEE, sizeof record);
    tagReplyBuffer buffer{sizeof record, record};

    Payload shortReply("00 33 01 02 03");
    EXPECT_EQ(GenericGetCallback(&buffer, shortReply.length(), shortReply.data()), 1);
    EXPECT_EQ(buffer.length, 0);

    Payload fullReply("00 33 01 02 03 04");
    EXPECT_EQ(GenericGetCallback(&buffer, fullReply.length(), fullReply.data()), 1);
    EXPECT_EQ(HexOf(record), "EE EE EE EE");
}

TEST(ReplyCallbacks, RefusedReplyNeverUndoesACompletedRequest)
{
    unsigned short word = 0;
    tagHardwareRequest request{{0}, &word, GetEEPROMCallback};
    Payload full("43 05 34 12");
    EXPECT_EQ(GetHardwareCallback(&request, full.length(), full.data()), 1);
    EXPECT_EQ(request.result.load(), 1);

    Payload truncated("43 05 56");
    EXPECT_EQ(GetHardwareCallback(&request, truncated.length(), truncated.data()), 0);
    EXPECT_EQ(request.result.load(), 1);
    EXPECT_EQ(word, 0x1234);

    // A request without a reply callback is never completed by a reply.
    tagHardwareRequest bare{{7}, nullptr, nullptr};
    EXPECT_EQ(GetHardwareCallback(&bare, full.length(), full.data()), 0);
    EXPECT_EQ(bare.result.load(), 7);
}

} // namespace
