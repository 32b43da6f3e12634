#include "linzscreen.h"

#include "calmap.h"
#include "eeprom.h"
#include "linz.h"
#include "targets.h"

void DrawLinzScreen(CalMap& screen, std::span<const int> lines, int position)
{
    if (position < 0) {
        DrawTargetScreen(screen, lines, nullptr);
        return;
    }
    const TargetPlace target{TargetX[position % 5], TargetY[position / 5]};
    DrawTargetScreen(screen, lines, &target);
}

// After a linearization the module's calibration record is the default one:
// the measured corners travel in the linearization record.
void WriteBackLinz(CalMap& screen, tagLinzInfo& linz)
{
    CPort* port = screen.port;
    if (port == nullptr) {
        return;
    }
    tagCalInfo defaults = DefaultCorners();
    port->SetCalInfo(&defaults);
    port->SetLinzInfo(&linz);
    screen.Stored = WriteBackEeprom(*port, EEPROM_LINZ_LAST, [&](EepromImage& image) {
        PutCalWords(image, defaults);
        PutGridWords(image, linz);
        PutLinzCornerWords(image, linz);
    });
    screen.CalMap::UpdateDriverCalInfo();
}
