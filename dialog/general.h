#pragma once

// The "General" page: the list of controllers with their interface icons, the
// active controller's type, node and versions, switching the active
// controller, and following plug and unplug.

#include <QString>
#include <QWidget>

#include "page.h"
#include "table.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class CZPObject;
class CZentapad;

constexpr int INTERFACE_SERIAL = 1;
constexpr int INTERFACE_PS2 = 2;
constexpr int INTERFACE_USB = 3;
constexpr int INTERFACE_UNKNOWN = 4;

constexpr int PRODUCT_SINGLE_TOUCH = 0;
constexpr int PRODUCT_PCAP = 1;
constexpr int PRODUCT_UNKNOWN = -1;

constexpr int PNP_POLL_MS = 3000;

// Interface kind of a node path (the constructor alone also counts
// "/dev/input/hiddev" as USB).
int getInterface(char* path);

#ifndef ZENTAPAD_EARLIER_RELEASE
// Product kind of the HID node at `path`; PRODUCT_UNKNOWN without a code.
int GetProductID(char* path);
// Product kind of a 16-bit HID product code.
int ProductKindOf(unsigned short product);
#endif

// Refreshes the device's node path from device-table slot `index`.
BOOL updateDeviceInfo(int index, CZPObject* device);

// Plug-and-play notification callback; runs on the port's receive thread.
int DevicePnPCallback(void* context, unsigned long length, void* payload);

// "X Module Version:" text of a module version.
QString ModuleVersionText(const tagversion& version);

class CGeneralTab : public QWidget
{
    Q_OBJECT
public:
    CGeneralTab(CZentapad* mainDialog, QWidget* parent);

    void updateGeneralInfo();

public slots:
    void changeActive(QListWidgetItem* current, QListWidgetItem* previous);
    void changeIcon();
    void updatePageStatus();

public:
    CZentapad* mainDialog;
    QLabel* versionLabel = nullptr;
    QLabel* driverLabel = nullptr;
    QLabel* deviceLabel = nullptr;
#ifndef ZENTAPAD_EARLIER_RELEASE
    QLabel* typeLabel = nullptr;
#endif
    QListWidget* deviceList = nullptr;

private:
    QWidget* buildListGroup();
    QWidget* buildInfoGroup();
    void addDeviceRow(CZPObject* device);
    void showRow(CZPObject* device, int kind, bool attached);
    void showActiveDevice();
    void refreshActiveDevice(CZPObject* device);
    // Every settings page's widgets into its working device.
    void savePages();
    // Every settings page onto `device`, its widgets filled from it.
    void showPages(CZPObject* device);

    bool polling = false; // changeIcon is running
};
