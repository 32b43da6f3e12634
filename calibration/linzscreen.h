#pragma once

// What the 9-point and the 25-point linearization screens share: where their
// targets lie and the write-back of their result.

#include <span>

#include "records.h"

class CalMap;

// The redraw of a linearization screen: grid lines at `lines` (2048ths of
// the area) and the target at grid position `position` (row * 5 + column,
// row 0 at the bottom), none when `position` is negative.
void DrawLinzScreen(CalMap& screen, std::span<const int> lines, int position);

// UpdateDriverCalInfo of both screens, after a completed run: nothing
// without a port. Else the module gets the default calibration record and
// `linz`; the EEPROM gets the default corners (words 0-7), the grid (8-32),
// the corners of `linz` (33-40) and the checksum (63), and `Stored` says
// whether every word was read and written; then the sync request.
void WriteBackLinz(CalMap& screen, tagLinzInfo& linz);
