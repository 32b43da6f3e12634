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
    linz = DefaultLinzInfo();

    unsigned long format = BRANCH_ENABLE_POINT;
    port.SetBranchInfo(&format);

    CEepromWriteBack writeBack(port, std::move(progress));
    // A word that could not be read leaves the image unwritable: WriteWords
    // below then writes nothing, and the result is 0.
    writeBack.ReadImage();
    if (hadGrid) {
        PutCalWords(writeBack.image, kept);
    }
    PutGridWords(writeBack.image, linz);
    PutLinzCornerWords(writeBack.image, linz);

    int result = 1;
    if (hadGrid) {
        tagCalInfo calibration = kept;
        if (!port.SetCalInfo(&calibration)) {
            result = 0;
        }
    }
    if (!port.SetLinzInfo(&linz)) {
        result = 0;
    }
    if (!writeBack.WriteWords(EEPROM_CAL_FIRST, EEPROM_LINZ_LAST)) {
        result = 0;
    }

    port.SyncModuleData();
    format = BRANCH_DISABLE;
    port.SetBranchInfo(&format);
    return result;
}
