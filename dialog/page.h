#pragma once

// What the settings pages share: TRUE and FALSE for the BOOL of their
// operations, the base class the main dialog drives them through, and the
// texts and tests of a device's node path. Nothing here knows the main dialog.

#include <QString>
#include <QWidget>

#include "types.h"

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Nodes of the kernel's event interface take neither press and hold nor a
// mouse-mode change: the settings pages disable those controls for them.
bool IsEventNode(const char* path);

// A device object's node path as text (at most DEVICE_NAME_MAX characters).
QString DevicePathText(const char* path);

// The dialog's window title for an active device: "VorlenzTouch - " and its
// node path (a device object keeps at most 35 characters of it).
QString DeviceTitle(const char* path);

// The parent of every message box a page or one of its widgets shows: the
// top-level window (the main dialog), never the page. The dialog disables a
// settings page's tab while its device is absent, which disables the page and
// every window parented under it, also one already open: such a box would be
// greyed and deaf to its keys while its modal loop holds the whole program.
QWidget* MessageParent(QWidget* widget);

// Base of the settings pages: UpdateData(TRUE) copies widgets into the working
// device, UpdateData(FALSE) the device into the widgets; SetWorkingInfo swaps
// the device the page edits. InputRejected tells, after UpdateData(TRUE),
// that the page refused what the user typed and copied nothing: then nothing
// may go to the module until the user has corrected it.
class CBaseTab : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void UpdateData(BOOL toModel);
    virtual void SetWorkingInfo(void* device);
    virtual BOOL InputRejected() const;
};
