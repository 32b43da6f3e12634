/*
 * Splits and trims text, reads whole numbers, and maps record names, codes and sizes to one
 * another. Both number readers go through parse(), which accepts a text entirely or not at all.
 * The record functions search one table, so a name, its code and its size cannot drift apart.
 */
#include "text.h"

#include <cctype>
#include <charconv>

#include "simulator.h"

namespace zpsim::app {

namespace {

struct NamedRecord
{
    uint8_t code;
    const char* name;
    size_t size;
};

constexpr NamedRecord kNamed[] = {
    {kCal, "cal", 16},  {kLinz, "linz", 116}, {kEdge, "edge", 40},  {kClick, "click", 12},
    {kHold, "hold", 8}, {kRect, "rect", 32},  {kMouse, "mouse", 8}, {kBeep, "beep", 32},
};

// Expects the base prefix to be gone already. The sign is taken off first and put back at the end.
std::optional<int64_t> parse(std::string_view text, int base)
{
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // from_chars takes a sign of its own; one is all a number may have.
    if (text.empty() || text.front() == '-') {
        return std::nullopt;
    }
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // A number must use up the whole text: "12x" stops at the x and is refused, as is a value too
    // large for 64 bits.
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// A bare "0x" does not count as a prefix; it then fails in parse() at the x.
bool hasHexPrefix(std::string_view text)
{
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

} // namespace

const uint8_t kRecordCodes[8] = {kCal, kLinz, kEdge, kClick, kHold, kRect, kMouse, kBeep};

std::vector<std::string> words(std::string_view line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
        }
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
        }
        // False only after trailing spaces, which would otherwise add an empty word.
        if (i > start) {
            out.emplace_back(line.substr(start, i - start));
        }
    }
    return out;
}

std::string trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::optional<int64_t> number(std::string_view text)
{
    // The prefix must come first, so "-0x10" is read as decimal and refused.
    if (hasHexPrefix(text)) {
        return parse(text.substr(2), 16);
    }
    return parse(text, 10);
}

std::optional<int64_t> hexNumber(std::string_view text)
{
    // "10" and "0x10" both give 16.
    return parse(hasHexPrefix(text) ? text.substr(2) : text, 16);
}

std::optional<int64_t> numberIn(std::string_view text, int64_t low, int64_t high)
{
    const auto value = number(text);
    if (!value || *value < low || *value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<uint8_t> recordCode(std::string_view text)
{
    // Names are tried before hex codes.
    for (const NamedRecord& r : kNamed) {
        if (text == r.name) {
            return r.code;
        }
    }
    const auto value = hexNumber(text);
    for (const NamedRecord& r : kNamed) {
        // Compared in 64 bits, so a number above 255 matches nothing instead of wrapping onto a
        // code.
        if (value && *value == r.code) {
            return r.code;
        }
    }
    return std::nullopt;
}

size_t recordSize(uint8_t code)
{
    for (const NamedRecord& r : kNamed) {
        if (r.code == code) {
            return r.size;
        }
    }
    // No record in the table has size 0, so this marks an unknown code.
    return 0;
}

const char* recordName(uint8_t code)
{
    for (const NamedRecord& r : kNamed) {
        if (r.code == code) {
            return r.name;
        }
    }
    return "?";
}

} // namespace zpsim::app
