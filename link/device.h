#pragma once

// One controller as the settings dialog sees it: its port, a cache of every
// settings record with its defaults, the dirty bits of the records the user
// altered, and the General page's bookkeeping.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "port.h"
#include "records.h"
#include "table.h"

class CHook;
class QListWidgetItem;

constexpr int DIRTY_BEEP = 0x01;
constexpr int DIRTY_MOUSE_MODE = 0x02;
constexpr int DIRTY_HOLD = 0x04;
constexpr int DIRTY_RIGHT_CLICK = 0x08;
constexpr int DIRTY_RECT = 0x10;
constexpr int DIRTY_EDGE = 0x20;

constexpr uint8_t PNP_ONLINE = 0x01;
constexpr uint8_t PNP_CHANGED = 0x10;

constexpr int DEVICE_NAME_MAX = 35; // characters a device object keeps of a node path

// Copies a path of at most `srcSize` bytes (its NUL may be missing) into a
// device-object field, cut to DEVICE_NAME_MAX characters and terminated.
void CopyDeviceName(char (&dest)[DEVICE_NAME_MAX + 1], const char* src, size_t srcSize);

class CZPObject
{
public:
    CZPObject(tagShareInfo* tx, tagShareInfo* rx);
    ~CZPObject();
    CZPObject(const CZPObject&) = delete;
    CZPObject& operator=(const CZPObject&) = delete;

    void setDefaultBeepInfo();
    void setDefaultMouseMode();
    void setDefaultHoldInfo();
    void setDefaultClickInfo();
    void setDefaultLinzInfo();
    void setDefaultRectInfo();
    void setDefaultEdgeInfo();
    void setParametersToDefault();

    int getBeepInfo();
    int getMouseMode();
    int getHoldInfo();
    int getClickInfo();
    int getLinzInfo();
    int getRectInfo();
    int getEdgeInfo();
    // Reads all seven records; the result is the last (edge) read's. With
    // `unread`, also counts the records that could not be read (they hold
    // their defaults).
    int getDeviceParameters(int* unread = nullptr);

    int setBeepInfo();
    int setMouseMode();
    int setHoldInfo();
    int setClickInfo();
    int setRectInfo();
    int setEdgeInfo();

    // Reads a device that came back: every record but those with a dirty bit
    // set; a record that cannot be read keeps what the object held. With
    // `unread`, also counts the records it tried and could not read.
    int reconnectDevice(int* unread = nullptr);

    // The controller: its node path, its port (owned) and the slot's state
    // word from the device table. GUI thread.
    char name[DEVICE_NAME_MAX + 1];
    CPort* port;
    int32_t deviceState;

    // The cached settings records and the dirty bits of those the user
    // altered: GUI thread (the pages, Apply, the operations above).
    tagBeepInfo beepInfo;
    tagMouseMode mouseMode;
    tagHoldInfo holdInfo;
    tagRightClick clickInfo;
    tagLinzInfo linzInfo;
    tagrectinfo rectInfo;
    tagEdgeInfo edgeInfo;
    int32_t dirtyFlags;

    // Plug-and-play bits: set by the General page as it lists the device,
    // then stored by the notification callback on the port's receive thread;
    // read and cleared by the General page's timer on the GUI thread.
    std::atomic<uint8_t> pnpState;

    // The General page's bookkeeping: GUI thread.
    QListWidgetItem* listItem;
    CHook* pnpHook;
#ifndef ZENTAPAD_EARLIER_RELEASE
    char typeText[DEVICE_NAME_MAX + 1];
#endif
};
