#pragma once

// The controller's EEPROM as its writers lay it out: 64 words of 16 bits,
// reached one word per request through the module. Every writer reads all 64
// words, puts its own words into the image, computes the checksum word and
// writes its words and then the checksum; the 4-point screen, the
// linearization screens and "Clear Parameter" share the code below.
//
//   words 0-7    calibration corners x0 y0 x1 y1 x3 y3 x2 y2 (row by row from the bottom)
//   words 8-32   linearization grid, row by row from the bottom, left to right
//   words 33-40  linearization corners, in the order of words 0-7
//   words 41-62  not the utility's: carried as read into the checksum
//   word 63      0x55 + words 0-62, modulo 65536

#include <array>
#include <cstdint>
#include <functional>

#include "port.h"
#include "records.h"

constexpr int EEPROM_WORDS = 64;
constexpr int EEPROM_CHECKSUM_WORD = 63;
constexpr uint16_t EEPROM_CHECKSUM_BASE = 0x55;
constexpr int EEPROM_CAL_FIRST = 0;
constexpr int EEPROM_CAL_LAST = 7;
constexpr int EEPROM_GRID_FIRST = 8;
constexpr int EEPROM_GRID_LAST = 32;
constexpr int EEPROM_LINZ_FIRST = 33;
constexpr int EEPROM_LINZ_LAST = 40;

using EepromImage = std::array<uint16_t, EEPROM_WORDS>;

// Image builders.
uint16_t GridWord(const tagLinzCell& cell); // dy in the high byte, dx in the low
void PutCalWords(EepromImage& image, const tagCalInfo& corners);      // words 0-7
void PutGridWords(EepromImage& image, const tagLinzInfo& linz);       // words 8-32
void PutLinzCornerWords(EepromImage& image, const tagLinzInfo& linz); // words 33-40
uint16_t EepromChecksum(const EepromImage& image);                    // over words 0-62

enum class EepromStep
{
    Read,   // after each read, whatever its result
    Written // after each write that succeeded
};
using EepromProgress = std::function<void(EepromStep step, int address)>;

// One write-back on a port, on the GUI thread: ReadImage(), the writer's
// words into `image`, then WriteWords(). Records and the sync request are the
// writer's own, before or after.
class CEepromWriteBack
{
public:
    explicit CEepromWriteBack(CPort& port, EepromProgress progress = {});

    // Reads words 0-63 in address order. Stops at the first read that fails:
    // the image can no longer be written, and a module that stopped answering
    // would hold the caller for 13.5 s per word. 1 when every word was read.
    int ReadImage();
    // Puts the checksum into word 63 and writes words first..last in address
    // order, then word 63; after a failed write the next word is still
    // written. Writes nothing unless ReadImage read every word: a checksum
    // over a word that was not read would damage the controller's EEPROM.
    // 1 when every word was written.
    int WriteWords(int first, int last);

    EepromImage image{}; // zero where a word was not read

private:
    CPort& port_;
    EepromProgress progress_;
    bool imageRead_ = false;
};

// The screens' write-back: the 64 reads, `fill` puts the writer's words,
// words 0..lastWord and 63 written. 1 when the result is stored in the
// controller.
int WriteBackEeprom(CPort& port, int lastWord, const std::function<void(EepromImage&)>& fill);
