// The EEPROM image's words, its checksum, and the read and write phases of
// a write-back.

#include "eeprom.h"

#include <algorithm>
#include <utility>

#include "records.h"

namespace {

// A coordinate travels as the 16-bit two's complement of its value.
uint16_t Word(int16_t value)
{
    return static_cast<uint16_t>(value);
}

// The corner words of a record: points 0, 1, 3, 2, so the pairs of points 2
// and 3 trade places.
void PutCorners(EepromImage& image, int first, const tagCalInfo& c)
{
    const int16_t words[] = {c.x0, c.y0, c.x1, c.y1, c.x3, c.y3, c.x2, c.y2};
    for (int i = 0; i < 8; ++i) {
        image[static_cast<size_t>(first + i)] = Word(words[i]);
    }
}

void Step(const EepromProgress& progress, EepromStep step, int address)
{
    if (progress) {
        progress(step, address);
    }
}

} // namespace

uint16_t GridWord(const tagLinzCell& cell)
{
    return static_cast<uint16_t>((cell.dy & 0xFF) * 256 + (cell.dx & 0xFF));
}

void PutCalWords(EepromImage& image, const tagCalInfo& corners)
{
    PutCorners(image, EEPROM_CAL_FIRST, corners);
}

// Word 8 + j is row j / 5 and column j % 5; the record keeps its cells
// column by column.
void PutGridWords(EepromImage& image, const tagLinzInfo& linz)
{
    for (int j = 0; j < LINZ_GRID_CELLS; ++j) {
        const int row = j / GRID_SIDE;
        const int column = j % GRID_SIDE;
        image[static_cast<size_t>(EEPROM_GRID_FIRST + j)] =
            GridWord(linz.grid[column * GRID_SIDE + row]);
    }
}

void PutLinzCornerWords(EepromImage& image, const tagLinzInfo& linz)
{
    PutCorners(image, EEPROM_LINZ_FIRST, LinzCorners(linz));
}

uint16_t EepromChecksum(const EepromImage& image)
{
    uint16_t sum = EEPROM_CHECKSUM_BASE;
    for (int a = 0; a < EEPROM_CHECKSUM_WORD; ++a) {
        sum = static_cast<uint16_t>(sum + image[static_cast<size_t>(a)]);
    }
    return sum;
}

CEepromWriteBack::CEepromWriteBack(CPort& port, EepromProgress progress)
    : port_(port), progress_(std::move(progress))
{
}

int CEepromWriteBack::ReadImage()
{
    imageRead_ = false;
    for (int a = 0; a < EEPROM_WORDS; ++a) {
        const int ok =
            port_.GetEEPROM(static_cast<unsigned char>(a), &image[static_cast<size_t>(a)]);
        Step(progress_, EepromStep::Read, a);
        if (!ok) {
            return 0;
        }
    }
    imageRead_ = true;
    return 1;
}

int CEepromWriteBack::WriteWords(int first, int last)
{
    if (!imageRead_) {
        return 0;
    }
    image[EEPROM_CHECKSUM_WORD] = EepromChecksum(image);
    bool failed = false;
    const auto write = [&](int a) {
        if (port_.SetEEPROM(static_cast<unsigned char>(a), image[static_cast<size_t>(a)])) {
            Step(progress_, EepromStep::Written, a);
        } else {
            failed = true;
        }
    };
    for (int a = std::max(first, 0); a <= last && a < EEPROM_CHECKSUM_WORD; ++a) {
        write(a);
    }
    write(EEPROM_CHECKSUM_WORD);
    return failed ? 0 : 1;
}

int WriteBackEeprom(CPort& port, int lastWord, const std::function<void(EepromImage&)>& fill)
{
    CEepromWriteBack writeBack(port);
    if (!writeBack.ReadImage()) {
        return 0;
    }
    fill(writeBack.image);
    return writeBack.WriteWords(EEPROM_CAL_FIRST, lastWord);
}
