#pragma once

// Small text helpers shared by the scenario reader and the control commands.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zpsim::app {

std::vector<std::string> words(std::string_view line);
std::string trim(std::string_view text);

// Decimal, or hex with a 0x prefix; nothing when the text is not a whole number.
std::optional<int64_t> number(std::string_view text);
// Hex, with or without 0x (record codes, classes, EEPROM words are hex).
std::optional<int64_t> hexNumber(std::string_view text);
// A number within [low, high].
std::optional<int64_t> numberIn(std::string_view text, int64_t low, int64_t high);

// A record by its name (cal, linz, edge, click, hold, rect, mouse, beep) or reply code in hex.
std::optional<uint8_t> recordCode(std::string_view text);
const char* recordName(uint8_t code);
size_t recordSize(uint8_t code);
extern const uint8_t kRecordCodes[8];

} // namespace zpsim::app
