// "Clear Parameter" request by request.

#include "clearlinz.h"

#include <utility>

#include "frame.h"
#include "port.h"
#include "records.h"

namespace {

bool HasGrid(const tagLinzInfo& linz)
{
    for (const tagLinzCell& cell : linz.grid) {
        if (cell.dx != 0 || cell.dy != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int ClearLinearization(CPort& port, tagLinzInfo& linz, EepromProgress progress)
{
    const bool hadGrid = HasGrid(linz);
    const tagCalInfo kept = LinzCorners(linz);
    tagLinzInfo cleared = DefaultLinzInfo();

    unsigned long format = BRANCH_ENABLE_POINT;
    port.SetBranchInfo(&format);

    CEepromWriteBack writeBack(port, std::move(progress));
    // A word that could not be read leaves the image unwritable: WriteWords
    // below then writes nothing, and the result is 0.
    writeBack.ReadImage();
    if (hadGrid) {
        PutCalWords(writeBack.image, kept);
    }
    PutGridWords(writeBack.image, cleared);
    PutLinzCornerWords(writeBack.image, cleared);

    bool calTaken = true;
    if (hadGrid) {
        tagCalInfo calibration = kept;
        calTaken = port.SetCalInfo(&calibration) != 0;
    }
    const bool linzTaken = port.SetLinzInfo(&cleared) != 0;

    int result = 0;
    if (calTaken && linzTaken) {
        result = writeBack.WriteWords(EEPROM_CAL_FIRST, EEPROM_LINZ_LAST);
        linz = cleared;
    } else {
        // A clear the module did not take whole is not stored: the controller
        // would start with a table the user was told had failed. The curve
        // draws the cache, so it takes the module's record; a short reply
        // copies nothing, and an unread record stays the one the module must
        // hold.
        tagLinzInfo held = linzTaken ? cleared : linz;
        port.GetLinzInfo(&held);
        linz = held;
    }

    port.SyncModuleData();
    format = BRANCH_DISABLE;
    port.SetBranchInfo(&format);
    return result;
}
