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
// written back as read. When the module does not take a record sent to it,
// no word is written and the module's linearization record is read back in
// their place. `linz`, the device's cached record, ends as the record the
// module holds: the default once it took every record; else as read back,
// or where that fails, the default if it took that one and the old record
// if not. `progress` hears of every read and of every successful write. 1
// when every record and every word reached its place; a failed read or write
// stops none of the later steps.
int ClearLinearization(CPort& port, tagLinzInfo& linz, EepromProgress progress = {});
