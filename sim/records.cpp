/*
 * Builds the byte images of the records that the module stores and returns, and converts bytes to
 * and from hex text. Each record builder allocates the full record zero-filled and places its
 * fields with put() at fixed offsets, so gaps between fields stay zero. defaultRecord() uses the
 * same builders to supply what a controller reports for a record that was not set.
 */
#include "simulator.h"

#include <cctype>

namespace zpsim {

namespace {

// Stores the value low byte first on any host. The type of the argument decides how many bytes are
// written, so changing a builder's parameter type changes the layout. The caller must make `out`
// large enough; nothing is checked here.
template <typename T> void put(Bytes& out, size_t offset, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i) {
        // Widening a negative value extends its sign, so the low bytes are its two's complement:
        // int16_t -2 becomes FE FF.
        out[offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

} // namespace

Bytes beepRecord(int64_t source, int64_t when, int64_t duration, int64_t frequency)
{
    Bytes out(32);
    put(out, 0, source);
    put(out, 8, when);
    put(out, 16, duration);
    put(out, 24, frequency);
    return out;
}

Bytes mouseRecord(int64_t mode)
{
    Bytes out(8);
    put(out, 0, mode);
    return out;
}

Bytes holdRecord(int16_t enable, int32_t range)
{
    Bytes out(8);
    put(out, 0, enable);
    // Bytes 2 and 3 stay zero, so that the 32-bit range starts at a multiple of four.
    put(out, 4, range);
    return out;
}

Bytes clickRecord(int16_t enable, int32_t range, int32_t time)
{
    Bytes out(12);
    put(out, 0, enable);
    put(out, 4, range);
    put(out, 8, time);
    return out;
}

Bytes edgeRecord(int64_t left, int64_t right, int64_t bottom, int64_t top, int16_t enable)
{
    Bytes out(40);
    put(out, 0, left);
    put(out, 8, right);
    put(out, 16, bottom);
    put(out, 24, top);
    put(out, 32, enable);
    return out;
}

Bytes rectRecord(int64_t mode, int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    Bytes out(32);
    put(out, 0, mode);
    // Bytes 8 to 15 stay zero. Top comes before bottom here, the reverse of the edge record.
    put(out, 16, left);
    put(out, 20, right);
    put(out, 24, top);
    put(out, 28, bottom);
    return out;
}

Bytes calRecord(const std::array<int16_t, 8>& corners)
{
    Bytes out(16);
    for (size_t i = 0; i < corners.size(); ++i) {
        put(out, 2 * i, corners[i]);
    }
    return out;
}

Bytes linzRecord(const std::array<int16_t, 8>& corners, const std::array<int16_t, 50>& grid)
{
    // 8 corner values take 16 bytes and 50 grid values take 100, so the grid fills bytes 16 to
    // 115.
    Bytes out(116);
    for (size_t i = 0; i < corners.size(); ++i) {
        put(out, 2 * i, corners[i]);
    }
    for (size_t i = 0; i < grid.size(); ++i) {
        put(out, 16 + 2 * i, grid[i]);
    }
    return out;
}

Bytes defaultRecord(uint8_t code)
{
    // Top-right comes before top-left here, while the EEPROM image has them the other way round;
    // copying one into the other would swap the top corners.
    constexpr std::array<int16_t, 8> corners{102, 102, 1945, 102, 1945, 1945, 102, 1945};
    switch (code) {
    case kCal:
        return Bytes(16);
    case kLinz:
        return linzRecord(corners, {});
    case kEdge:
        return edgeRecord(100, 100, 100, 100, 0);
    case kClick:
        return clickRecord(1, 20, 1500);
    case kHold:
        return holdRecord(1, 3);
    case kRect:
        return rectRecord(0, 0, 0, 0, 0);
    case kMouse:
        return mouseRecord(0);
    case kBeep:
        return beepRecord(0, 0, 200, 1000);
    default:
        return {};
    }
}

uint16_t eepromChecksum(std::span<const uint16_t, kEepromWords> words)
{
    uint16_t sum = 0x55;
    // The last word is left out because it holds the sum itself, so its old content does not
    // matter. The sum wraps at 16 bits; an image of zeros gives 0x55.
    for (int i = 0; i < kEepromWords - 1; ++i) {
        sum = static_cast<uint16_t>(sum + words[i]);
    }
    return sum;
}

bool parseHex(const std::string& text, Bytes& out)
{
    // Collected apart from `out`, which keeps its old content when the text is refused.
    Bytes bytes;
    int high = -1;
    for (const char c : text) {
        // Spaces are skipped even between the two digits of a byte, so "0 A" reads as 0A.
        if (std::isspace(static_cast<unsigned char>(c))) {
            continue;
        }
        const int digit = hexDigit(c);
        if (digit < 0) {
            return false;
        }
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    if (high >= 0) {
        return false; // an odd digit count is a typo, not a half byte
    }
    out = std::move(bytes);
    return true;
}

Bytes hex(const std::string& text)
{
    Bytes out;
    // The result is dropped: malformed text gives empty bytes, just as empty text does.
    parseHex(text, out);
    return out;
}

std::string toHex(const Bytes& bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const uint8_t b : bytes) {
        if (!out.empty()) {
            out += ' ';
        }
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

} // namespace zpsim
