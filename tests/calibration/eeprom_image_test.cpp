// The EEPROM image as the writers lay it out: corner order, grid words and
// their places, and the checksum.

#include <gtest/gtest.h>

#include <numeric>

#include "eeprom.h"

namespace {

TEST(EepromImage, GridWordHoldsDyHighAndDxLowAsTwosComplementBytes)
{
    struct Row
    {
        int16_t dx;
        int16_t dy;
        uint16_t word;
    };
    // The first row has a negative dx under a positive dy: -1 is the byte 0xFF and 2 the high
    // byte, so the word is 0x02FF. If the sign of dx spread into the high byte, the word would be
    // 0xFFFF.
    for (const Row& row : {Row{-1, 2, 2 * 256 + 255}, Row{-127, 127, 0x7F81}, Row{0, 0, 0},
                           Row{127, -127, 0x817F}, Row{5, -1, 0xFF05}}) {
        EXPECT_EQ(GridWord({row.dx, row.dy}), row.word) << row.dx << ", " << row.dy;
    }
}

TEST(EepromImage, GridGoesRowByRowFromTheBottomWhileTheRecordKeepsColumns)
{
    tagLinzInfo linz{};
    for (int cell = 0; cell < LINZ_GRID_CELLS; ++cell) {
        // With dy zero the high byte stays zero, and the values 1 to 25 tell the cells apart.
        linz.grid[cell] = {static_cast<int16_t>(cell + 1), 0}; // word = cell + 1
    }
    EepromImage image{};
    // No grid word here can equal the fill, so words 7 and 33 show a write past either end.
    image.fill(0xAAAA);
    PutGridWords(image, linz);
    EXPECT_EQ(image[9], 5 + 1);  // row 0, column 1 is cell 5
    EXPECT_EQ(image[13], 1 + 1); // row 1, column 0 is cell 1
    for (int j = 0; j < LINZ_GRID_CELLS; ++j) {
        // For j = 7, row 1 and column 2, the cell is 2 * 5 + 1 = 11, so word 15 holds 12.
        EXPECT_EQ(image[8 + j], (j % 5) * 5 + j / 5 + 1) << "word " << 8 + j;
    }
    EXPECT_EQ(image[7], 0xAAAA);
    EXPECT_EQ(image[33], 0xAAAA);
}

TEST(EepromImage, AnAllZeroGridGivesZeroWords)
{
    EepromImage image{};
    // Starting from nonzero words proves that the zeros are written, not merely left.
    image.fill(0xFFFF);
    PutGridWords(image, tagLinzInfo{});
    for (int a = 8; a <= 32; ++a) {
        EXPECT_EQ(image[a], 0) << a;
    }
}

TEST(EepromImage, CornersGoInTheOrderOfPoints0132)
{
    const tagCalInfo cal{10, 20, 2000, -30, 1900, 1910, 120, 1905};
    EepromImage image{};
    PutCalWords(image, cal);
    // Point 3 (120, 1905) comes before point 2 (1900, 1910).
    const uint16_t expected[] = {10, 20, 2000, static_cast<uint16_t>(-30), 120, 1905, 1900, 1910};
    for (int a = 0; a < 8; ++a) {
        EXPECT_EQ(image[a], expected[a]) << a;
    }

    tagLinzInfo linz{};
    linz.x0 = 1;
    linz.y0 = 2;
    linz.x1 = 3;
    linz.y1 = 4;
    linz.x2 = 5;
    linz.y2 = 6;
    linz.x3 = 7;
    linz.y3 = 8;
    PutLinzCornerWords(image, linz);
    const uint16_t linzExpected[] = {1, 2, 3, 4, 7, 8, 5, 6};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(image[33 + i], linzExpected[i]) << 33 + i;
    }
}

TEST(EepromImage, DefaultCornersInEepromOrder)
{
    EepromImage image{};
    PutCalWords(image, DefaultCorners());
    const uint16_t expected[] = {102, 102, 1945, 102, 102, 1945, 1945, 1945};
    for (int a = 0; a < 8; ++a) {
        EXPECT_EQ(image[a], expected[a]) << a;
    }
}

TEST(EepromImage, ChecksumIsASixteenBitSumFrom0x55OverWords0To62)
{
    EepromImage image{};
    EXPECT_EQ(EepromChecksum(image), 0x55);
    image[63] = 0x1234; // not part of its own sum
    EXPECT_EQ(EepromChecksum(image), 0x55);

    std::iota(image.begin(), image.end(), uint16_t{1000}); // words 0-62 add up to 82,953
    EXPECT_EQ(EepromChecksum(image), (0x55 + 63 * 1000 + 62 * 63 / 2) % 65536);
    image.fill(0xFFFF);
    // Modulo 65536 each 0xFFFF counts as -1, so the sum wraps to 85 - 63 = 22.
    EXPECT_EQ(EepromChecksum(image), (0x55 + 63 * 0xFFFF) % 65536);

    // Words the utility does not write still count.
    EepromImage other = image;
    // Going from 0xFFFF to 0 raises the wrapped sum by one, from 22 to 23.
    other[50] = 0;
    EXPECT_NE(EepromChecksum(other), EepromChecksum(image));
}

} // namespace
