#pragma once

// "Clear Parameter": the linearization reset in the module and in the
// controller's EEPROM, beside the screens' write-back whose phases it drives
// itself (eeprom.h).

#include "eeprom.h"

class CPort;
struct tagLinzInfo;

// On the GUI thread: BRANCH_ENABLE_POINT; the 64 EEPROM reads; the kept
// corners as the calibration record, when `linz` has a grid; the default
// linearization record; words 0-40 and 63; the sync; BRANCH_DISABLE. A grid's
// corners are the calibration it was measured under, so they go to words
// 0-7 and the module's calibration record; without a grid words 0-7 are
// written back as read. `linz`, the device's cached record, becomes the
// default record whatever the outcome. `progress` hears of every read and
// of every successful write. 1 when every record and every word reached its
// place; a failure stops none of the later steps.
int ClearLinearization(CPort& port, tagLinzInfo& linz, EepromProgress progress = {});
