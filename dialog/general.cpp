#include "general.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "device.h"
#include "hid.h"
#include "release.h"
#include "table.h"
#include "zentapad.h"

namespace {

// The text is only marked for translation here; showRow translates it when it fills a row.
struct InterfaceLook
{
    const char* attachedIcon;
    const char* absentIcon;
    const char* text;
};

// Indexed by kind - 1.
constexpr std::array<InterfaceLook, 4> interfaceLooks{{
    {":/images/rs232_50p.png", ":/images/rs232X50p.png",
     QT_TRANSLATE_NOOP("CGeneralTab", "Serial Controller")},
    {":/images/ps2_50p.png", ":/images/ps2X50p.png",
     QT_TRANSLATE_NOOP("CGeneralTab", "PS2 Controller")},
    {":/images/usb_50p.png", ":/images/usbX50p.png",
     QT_TRANSLATE_NOOP("CGeneralTab", "USB Controller")},
    {":/images/unknown_50p.png", ":/images/unknown_50p.png",
     QT_TRANSLATE_NOOP("CGeneralTab", "VorlenzTouch Controller")},
}};

struct InterfacePrefix
{
    std::string_view prefix;
    int kind;
};

// In match order; compared over each prefix's whole length.
constexpr std::array<InterfacePrefix, 10> interfacePrefixes{{
    {"/dev/ttyS", INTERFACE_SERIAL},
    {"/dev/psaux", INTERFACE_PS2},
    {"/dev/serio_raw", INTERFACE_PS2},
    {"/dev/zppanel", INTERFACE_USB},
    {"/dev/usb/zppanel", INTERFACE_USB},
    {"/dev/input/event", INTERFACE_USB},
    {"/dev/hidraw", INTERFACE_USB},
    {"/dev/hiddev", INTERFACE_USB},
    {"/dev/usb/hid/hiddev", INTERFACE_USB},
    {"/dev/usb/hiddev", INTERFACE_USB},
}};

// Only the list built at start counts this one as USB; a refreshed path
// is classified without it.
constexpr std::string_view constructorOnlyPrefix = "/dev/input/hiddev";

// strncmp stops at the path's terminating null, so a path shorter than the prefix is a mismatch
// and isn't read past its end: "/dev/ttyS0" matches "/dev/ttyS", "/dev/tty" does not.
bool startsWith(const char* path, std::string_view prefix)
{
    return std::strncmp(path, prefix.data(), prefix.size()) == 0;
}

// None of the table's prefixes begins another, so at most one entry can match a path; a new entry
// that begins with an existing prefix would have to stand before it.
int classifyInterface(const char* path, bool atConstruction)
{
    if (!path)
        return INTERFACE_UNKNOWN;
    for (const auto& entry : interfacePrefixes)
        if (startsWith(path, entry.prefix))
            return entry.kind;
    // "/dev/input/hiddev0" is thus USB while the list is being built, but unknown when
    // getInterface classifies it later.
    if (atConstruction && startsWith(path, constructorOnlyPrefix))
        return INTERFACE_USB;
    return INTERFACE_UNKNOWN;
}

// Clamping moves a kind outside the range to the nearest end, which keeps the index inside the
// table as long as the interface constants run from 1 to 4 in the table's order.
const InterfaceLook& lookOf(int kind)
{
    const int index = std::clamp(kind, INTERFACE_SERIAL, INTERFACE_UNKNOWN) - 1;
    return interfaceLooks[static_cast<size_t>(index)];
}

QFont systemFont(QFont::Weight weight)
{
    return QFont(QStringLiteral("System"), 10, weight);
}

#ifndef ZENTAPAD_EARLIER_RELEASE
const char* productTypeText(int kind)
{
    switch (kind) {
    case PRODUCT_SINGLE_TOUCH:
        return "Single Touch Device";
    case PRODUCT_PCAP:
        return "PCAP Touch Device";
    default:
        return "UNKNOWN";
    }
}
#endif

} // namespace

int getInterface(char* path)
{
    return classifyInterface(path, false);
}

#ifndef ZENTAPAD_EARLIER_RELEASE
// Tests the exact code first, then the high byte, then the top four bits. 0x7512 has high byte
// 0x75 and 0xB001 has top digit 0xB, so both are PCAP; 0x7A00 meets neither test and is unknown.
int ProductKindOf(unsigned short product)
{
    if (product == 0x0001)
        return PRODUCT_SINGLE_TOUCH;
    const unsigned high = product >> 8;
    const unsigned family = product >> 12;
    const bool pcapHigh =
        (high >= 0x72 && high <= 0x79) || high == 0x40 || high == 0x48 || high == 0x22;
    const bool pcapFamily = family >= 0xA && family <= 0xC;
    return pcapHigh || pcapFamily ? PRODUCT_PCAP : PRODUCT_UNKNOWN;
}

// A node whose product code can't be read gives the same result as a code that matches no rule:
// PRODUCT_UNKNOWN.
int GetProductID(char* path)
{
    uint16_t product = 0;
    if (!ReadHidProductCode(path, &product))
        return PRODUCT_UNKNOWN;
    return ProductKindOf(product);
}
#endif

// GetDeviceName is asked about the slot first, and the name is then taken from the port's
// portName. On FALSE the device keeps the name it had.
BOOL updateDeviceInfo(int index, CZPObject* device)
{
    if (!device || !device->port || !device->port->GetDeviceName(index))
        return FALSE;
    CopyDeviceName(device->name, device->port->portName, sizeof(device->port->portName));
    return TRUE;
}

// Called with the device that addDeviceRow registered as context. It touches no widget, since it
// runs on a receive thread; it leaves the state for changeIcon to find.
int DevicePnPCallback(void* context, unsigned long length, void* payload)
{
    // A frame too short to carry the state byte says nothing about the
    // device; reading byte 2 would read past it.
    if (!context || !payload || length < 3)
        return 1;
    const auto* bytes = static_cast<const unsigned char*>(payload);
    // Both bits go out in a single store, so the reader never sees a change without its online
    // state. A second notification before the next tick replaces the first, and the latest state
    // wins.
    const uint8_t state = bytes[2] ? (PNP_CHANGED | PNP_ONLINE) : PNP_CHANGED;
    static_cast<CZPObject*>(context)->pnpState.store(state);
    return 1;
}

QString ModuleVersionText(const tagversion& version)
{
    if (version.major == 0 && version.minor == 0)
        return QStringLiteral(" ");
    // Both words came from sign-extended 32-bit table words.
    const int major = static_cast<int>(version.major);
    const int minor = static_cast<int>(version.minor);
    // The unsigned cast turns a negative minor into a huge number, which keeps it out of the
    // zero-padded form. Major 1 with minor 5 gives "1.05", with minor 12 "1.12", and with minor -1
    // "1.-1".
    if (static_cast<uint64_t>(version.minor) <= 9)
        return QString::asprintf("%d.0%d", major, minor);
    return QString::asprintf("%d.%2d", major, minor);
}

// The list group comes first because it creates deviceList, which the connection and the row
// selection at the end need.
CGeneralTab::CGeneralTab(CZentapad* mainDialog, QWidget* parent)
    : QWidget(parent), mainDialog(mainDialog)
{
    QWidget* listGroup = buildListGroup();

    auto* timer = new QTimer(this);
    timer->setInterval(PNP_POLL_MS);
    connect(timer, &QTimer::timeout, this, &CGeneralTab::changeIcon);
    timer->start();

    QWidget* infoGroup = buildInfoGroup();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listGroup);
    layout->addWidget(infoGroup);

    // Connected only after the rows exist, so filling the list can't switch devices. Selecting row
    // 0 next does call changeActive, but with no previous item it returns at once.
    connect(deviceList, &QListWidget::currentItemChanged, this, &CGeneralTab::changeActive);
    deviceList->setCurrentRow(0);
}

QWidget* CGeneralTab::buildListGroup()
{
    auto* group = new QGroupBox(tr("Touch Controller List"));
    group->setFixedSize(356, 260);

    deviceList = new QListWidget;
    deviceList->setViewMode(QListView::IconMode);
    deviceList->setIconSize(QSize(48, 48));
    deviceList->setMovement(QListView::Static);
    deviceList->setMaximumWidth(345);
    deviceList->setSpacing(10);

    for (int j = 0; j < mainDialog->deviceCount; ++j)
        addDeviceRow(mainDialog->devices[j]);

    auto* layout = new QVBoxLayout(group);
    layout->addWidget(deviceList);
    return group;
}

// One row per slot, so row r stays slot r. A slot without a device object
// keeps a hidden row that can't be chosen.
void CGeneralTab::addDeviceRow(CZPObject* device)
{
    auto* item = new QListWidgetItem(deviceList);
    item->setFont(systemFont(QFont::Normal));
    item->setTextAlignment(Qt::AlignHCenter);
    if (!device) {
        item->setFlags(Qt::NoItemFlags);
        item->setHidden(true);
        return;
    }
    // Lets showRow find the row from the device alone when a later notification changes its icon.
    device->listItem = item;
    device->pnpHook = nullptr;

    const bool present = (device->deviceState & DEVICE_STATE_ABSENT) == 0;
    // A slot without a path has nothing to classify, so it appears as an absent USB controller.
    if (device->name[0] == '\0') {
        device->pnpState.store(0);
        showRow(device, INTERFACE_USB, false);
    } else {
        const int kind = classifyInterface(device->name, true);
        // A path of unknown kind counts as not attached even when the device state says present,
        // so its stored state starts without PNP_ONLINE.
        const bool attached = kind != INTERFACE_UNKNOWN && present;
        device->pnpState.store(attached ? PNP_ONLINE : 0);
        showRow(device, kind, attached);
    }
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);

    // Registered last: a notification may arrive from another thread as soon as this is done, and
    // the starting pnpState stored above would otherwise overwrite it.
    if (device->port)
        device->pnpHook = device->port->RegNotification(device, DevicePnPCallback);
}

void CGeneralTab::showRow(CZPObject* device, int kind, bool attached)
{
    const InterfaceLook& look = lookOf(kind);
    const char* icon = attached ? look.attachedIcon : look.absentIcon;
    device->listItem->setIcon(QIcon(QString::fromLatin1(icon)));
    device->listItem->setText(tr(look.text));
}

QWidget* CGeneralTab::buildInfoGroup()
{
    auto* group = new QGroupBox(tr("Information"));
    group->setFixedSize(356, 120);
    auto* layout = new QVBoxLayout(group);
    layout->addStretch(1);

    // Adds a caption and an empty bold label as one row and returns that label, so the caller can
    // keep it and change its text later.
    auto addRow = [layout](const QString& caption) {
        auto* row = new QHBoxLayout;
        row->addSpacing(10);
        auto* captionLabel = new QLabel(caption);
        captionLabel->setFont(systemFont(QFont::Normal));
        auto* value = new QLabel;
        value->setFont(systemFont(QFont::Bold));
        row->addWidget(captionLabel);
        row->addWidget(value);
        layout->addLayout(row);
        return value;
    };

#ifndef ZENTAPAD_EARLIER_RELEASE
    typeLabel = addRow(tr("Type:"));
#endif
    deviceLabel = addRow(tr("Active Device:"));
    // Writes to typeLabel, where the build has one, and deviceLabel, so it has to follow the
    // creation of both. Without an active device they stay empty.
    showActiveDevice();
    versionLabel = addRow(tr("X Module Version:"));
    versionLabel->setText(ModuleVersionText(mainDialog->moduleVersion));
    driverLabel = addRow(tr("Driver Version:"));
    driverLabel->setText(tr(ZENTAPAD_RELEASE));

    layout->addStretch(1);
    return group;
}

void CGeneralTab::changeActive(QListWidgetItem* current, QListWidgetItem* previous)
{
    if (mainDialog->deviceCount <= 1 || !previous || deviceList->row(previous) < 0 || !current)
        return;
    const int row = deviceList->row(current);
    if (row < 0 || row >= mainDialog->deviceCount || !mainDialog->devices[row])
        return;
    CZPObject* next = mainDialog->devices[row];
    mainDialog->activeDevice = next;
    updateGeneralInfo();
    updatePageStatus();
    // Each page saves its edits into the device it was showing before it
    // moves over, so they stay with that device until the next Apply.
    savePages();
    showPages(next);
    mainDialog->reportUnreadActiveDevice();
}

// Polled on the GUI thread: shows the notifications the receive threads
// stored since the last tick.
void CGeneralTab::changeIcon()
{
    // A page's warning while its edits are saved runs a modal loop, in which
    // this timer fires again: that tick leaves its changes for the next one.
    if (polling)
        return;
    const QScopedValueRollback<bool> busy(polling, true);
    for (int j = 0; j < mainDialog->deviceCount; ++j) {
        CZPObject* device = mainDialog->devices[j];
        if (!device || (device->pnpState.load() & PNP_CHANGED) == 0)
            continue;
        // An unreadable slot keeps its change pending for the next tick.
        if (!updateDeviceInfo(j, device))
            continue;
        deviceList->hide();
        // Clear and read in one step: a notification stored after this is
        // kept for the next tick instead of being lost.
        const uint8_t state = device->pnpState.fetch_and(static_cast<uint8_t>(~PNP_CHANGED));
        const bool attached = (state & PNP_ONLINE) != 0;
        const bool active = device == mainDialog->activeDevice;
        // The active device's edits go into it before it is read again, so
        // that they survive as any other device's do: by their dirty bits.
        if (active)
            savePages();
        if (attached) {
            int unread = 0;
            device->reconnectDevice(&unread);
            if (unread == 0)
                mainDialog->unreadDevices[j] = false;
        }
        if (device->listItem)
            showRow(device, getInterface(device->name), attached);
        if (active)
            refreshActiveDevice(device);
        if (mainDialog->tabWidget)
            mainDialog->tabWidget->setCurrentIndex(0);
        deviceList->show();
    }
}

void CGeneralTab::savePages()
{
    for (int k = 0; k < mainDialog->pageCount; ++k) {
        if (CBaseTab* page = mainDialog->pages[k])
            page->UpdateData(TRUE);
    }
}

void CGeneralTab::showPages(CZPObject* device)
{
    for (int k = 0; k < mainDialog->pageCount; ++k) {
        CBaseTab* page = mainDialog->pages[k];
        if (!page)
            continue;
        page->SetWorkingInfo(device);
        page->UpdateData(FALSE);
    }
}

// The pages show the active device's records again, the edits saved into
// them included.
void CGeneralTab::refreshActiveDevice(CZPObject* device)
{
    showPages(device);
    updateGeneralInfo();
    updatePageStatus();
}

void CGeneralTab::updatePageStatus()
{
    const CZPObject* active = mainDialog->activeDevice;
    // No active device counts as offline, which disables the Apply button and the settings tabs.
    const bool online = active && (active->pnpState.load() & PNP_ONLINE) != 0;
    if (mainDialog->applyButton)
        mainDialog->applyButton->setEnabled(online);
    if (!mainDialog->tabWidget)
        return;
    // The settings pages' own tabs, wherever they sit: General and About
    // are left alone.
    for (int k = 0; k < mainDialog->pageCount; ++k) {
        const int index = mainDialog->tabWidget->indexOf(mainDialog->pages[k]);
        // indexOf gives -1 for a page that isn't in the tab widget; that and index 0 are both
        // skipped.
        if (index > 0)
            mainDialog->tabWidget->setTabEnabled(index, online);
    }
}

// The panel type is read from the node each time: the node behind a path
// may have changed since it was last shown.
void CGeneralTab::showActiveDevice()
{
    CZPObject* active = mainDialog->activeDevice;
    if (!active)
        return;
#ifndef ZENTAPAD_EARLIER_RELEASE
    // The type text is kept in the device as well as shown, and it is not translated.
    CopyDeviceName(active->typeText, productTypeText(GetProductID(active->name)),
                   DEVICE_NAME_MAX + 1);
    typeLabel->setText(QString::fromLatin1(active->typeText));
#endif
    deviceLabel->setText(DevicePathText(active->name));
}

// Goes beyond showActiveDevice by putting the device into the window title too; without an active
// device the old labels and title stay.
void CGeneralTab::updateGeneralInfo()
{
    CZPObject* active = mainDialog->activeDevice;
    if (!active)
        return;
    showActiveDevice();
    mainDialog->titleText = DeviceTitle(active->name);
    mainDialog->setWindowTitle(mainDialog->titleText);
}
