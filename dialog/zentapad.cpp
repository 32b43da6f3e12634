#include "zentapad.h"

#include <algorithm>

#include <sys/shm.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "device.h"
#include "port.h"
#include "table.h"

CZentapad::~CZentapad()
{
    for (int j = 0; j < deviceCount; ++j) {
        delete devices[j];
        devices[j] = nullptr;
    }
    for (int k = 0; k < pageCount; ++k) {
        delete pages[k];
        pages[k] = nullptr;
    }
    // _exit rather than exit: the application object and this dialog's base
    // are still alive on main's stack, and exit() would run the toolkit's
    // global destructors underneath them.
    if (shmdt(instanceShmAddr) != 0)
        _exit(1);
    if (shmctl(instanceShmId, IPC_RMID, nullptr) != 0)
        _exit(1);
}

int CZentapad::enumDevices()
{
    activeDevice = nullptr;
    deviceCount = std::clamp(CPort::GetNumsOfDevices(), 0, DV_MAX_DEVICES);
    if (deviceCount != 0)
        CPort::GetVetsion(&moduleVersion);

    for (int j = 0; j < deviceCount; ++j) {
        char name[DEVICE_NAME_MAX + 1] = {};
        tagShareInfo tx{};
        tagShareInfo rx{};
        if (!CPort::GetDevice(j, name, sizeof name, &tx, &rx))
            continue;
        auto* device = new CZPObject(&tx, &rx);
        devices[j] = device;
        CPort::GetDeviceState(j, &device->deviceState);
        int unread = 0;
        if (device->deviceState == 0 && device->name[0] != '\0')
            device->getDeviceParameters(&unread);
        unreadDevices[j] = unread > 0;
        if (j == 0)
            activeDevice = device;
    }
    return 1;
}

namespace {

bool Succeeded(int result)
{
    return (static_cast<unsigned>(result) & 0xFFFFu) != 0;
}

struct RecordWriter
{
    int bit;
    int (CZPObject::*write)();
};

// Bit order is the order the module receives the records in.
constexpr RecordWriter kWriters[] = {
    {DIRTY_BEEP, &CZPObject::setBeepInfo}, {DIRTY_MOUSE_MODE, &CZPObject::setMouseMode},
    {DIRTY_HOLD, &CZPObject::setHoldInfo}, {DIRTY_RIGHT_CLICK, &CZPObject::setClickInfo},
    {DIRTY_RECT, &CZPObject::setRectInfo}, {DIRTY_EDGE, &CZPObject::setEdgeInfo},
};

} // namespace

// Every set bit is tried; a failed write keeps its bit for the next Apply.
BOOL CZentapad::writeDirtyRecords(CZPObject* device)
{
    BOOL ok = TRUE;
    for (const RecordWriter& writer : kWriters) {
        if (!(device->dirtyFlags & writer.bit))
            continue;
        if (!Succeeded((device->*writer.write)())) {
            ok = FALSE;
            continue;
        }
        device->dirtyFlags &= ~writer.bit;
        // The Setting page enables its controls by the mouse mode.
        if (writer.bit == DIRTY_MOUSE_MODE && pageCount > 0)
            pages[0]->UpdateData(FALSE);
    }
    return ok;
}

BOOL CZentapad::validate(BOOL* bResult)
{
    BOOL unused = FALSE;
    BOOL* changed = bResult != nullptr ? bResult : &unused;
    *changed = FALSE;
    BOOL result = TRUE;
    bool rejected = false;
    for (int k = 0; k < pageCount; ++k) {
        pages[k]->UpdateData(TRUE);
        rejected = rejected || pages[k]->InputRejected();
    }
    // The page has said what it refused; the user corrects it and applies
    // again, and the other pages' edits wait in their devices till then.
    if (rejected)
        return FALSE;

    for (int j = 0; j < deviceCount; ++j) {
        CZPObject* device = devices[j];
        if (device == nullptr || !(device->pnpState.load() & PNP_ONLINE) || device->dirtyFlags == 0)
            continue;
        const BOOL ok = writeDirtyRecords(device);
        if (ok)
            device->port->SyncModuleData();
        *changed = TRUE;
        if (!ok)
            result = FALSE;
    }
    return result;
}

void CZentapad::apply()
{
    applyChanges();
}

bool CZentapad::applyChanges()
{
    setCursor(Qt::WaitCursor);
    BOOL bResult = FALSE;
    const BOOL ok = validate(&bResult);
    setCursor(Qt::ArrowCursor);
    if (!bResult)
        return ok != FALSE;
    if (ok) {
        QMessageBox::information(this, tr("Message"), tr("\nNew setting(s) applied successfully."),
                                 QMessageBox::Ok);
    } else {
        warnModuleFailure();
    }
    return true;
}

void CZentapad::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once the window is up, not over the splash screen.
    reportUnreadActiveDevice();
}

void CZentapad::reportUnreadActiveDevice()
{
    for (int j = 0; j < deviceCount; ++j) {
        if (activeDevice == nullptr || devices[j] != activeDevice || !unreadDevices[j])
            continue;
        unreadDevices[j] = false;
        // After the event that made it active has been handled: a box
        // inside a click of the device list would take the list's release.
        QTimer::singleShot(0, this, &CZentapad::warnModuleFailure);
    }
}

// Return presses the dialog's own button that holds the focus, as Space
// does; with the focus anywhere else it is OK's. The pages' buttons never
// take it (none of them is auto-default), so Return neither steps a value
// nor starts a run.
void CZentapad::keyPressEvent(QKeyEvent* event)
{
    const bool enter = (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier) ||
                       (event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier);
    if (enter) {
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button != nullptr && button->parentWidget() == this && button->isEnabled()) {
            button->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void CZentapad::warnModuleFailure()
{
    QMessageBox::warning(
        this, tr("Warning!"),
        tr("\nFailed to communicate with X module.\nPlease contact your supplier."),
        QMessageBox::Ok);
}

// OK closes whatever the writes gave, but not over input the user still has
// to correct.
void CZentapad::okay()
{
    if (applyChanges())
        accept();
}
