// The settings pages' shared helpers and the base class's defaults.

#include "page.h"

#include <cstring>

#include "device.h"

bool IsEventNode(const char* path)
{
    static constexpr char prefix[] = "/dev/input/event";
    // The terminator is left out of the comparison, so "/dev/input/event5" matches. The path must
    // not be null.
    return std::strncmp(path, prefix, sizeof prefix - 1) == 0;
}

QString DevicePathText(const char* path)
{
    return QString::fromLocal8Bit(path, static_cast<qsizetype>(strnlen(path, DEVICE_NAME_MAX + 1)));
}

QString DeviceTitle(const char* path)
{
    return QString::asprintf("%s - ", "VorlenzTouch") + DevicePathText(path);
}

QWidget* MessageParent(QWidget* widget)
{
    // A null widget gives a message box without a parent.
    return widget != nullptr ? widget->window() : nullptr;
}

void CBaseTab::UpdateData(BOOL) {}

void CBaseTab::SetWorkingInfo(void*) {}

// A page that does not override this never reports refused input.
BOOL CBaseTab::InputRejected() const
{
    return FALSE;
}
