#pragma once

// Helpers shared by the dialog tests: a fresh device table per simulator, the
// main dialog on a private single-instance segment, message boxes caught and
// answered, HID product codes for regular files, and the requests a device
// received in short.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <linux/hiddev.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "device.h"
#include "main.h"
#include "nodelist.h"
#include "simulator.h"
#include "zentapad.h"

namespace dialogtest {

// The link keeps the device table attached for the whole process; each test's
// simulator makes a new one, so the link lets go of the last test's first.
inline zpsim::Profile freshTable(zpsim::Profile profile)
{
    if (g_pDVTable != nullptr)
        shmdt(g_pDVTable);
    g_pDVTable = nullptr;
    g_SharedID = -1;
    return profile;
}

inline zpsim::Profile profileOf(std::initializer_list<std::string> paths)
{
    zpsim::Profile profile;
    for (const auto& path : paths) {
        zpsim::DeviceProfile device;
        device.path = path;
        profile.devices.push_back(device);
    }
    return profile;
}

// The dialog takes over a single-instance segment and removes it when it goes.
inline std::unique_ptr<CZentapad> makeDialog()
{
    const int id = shmget(IPC_PRIVATE, sizeof(tagInstanceInfo), IPC_CREAT | 0600);
    if (id < 0)
        return nullptr;
    void* addr = shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1))
        return nullptr;
    return std::make_unique<CZentapad>(id, addr, nullptr);
}

// The dialog's settings page of class Page.
template <typename Page> Page* pageOf(CZentapad& dialog)
{
    for (int k = 0; k < dialog.pageCount; ++k)
        if (auto* page = qobject_cast<Page*>(dialog.pages[k]))
            return page;
    return nullptr;
}

// Records every message box shown while it lives and answers it: with the
// button labelled `answer` when it has one, else with Ok.
class MessageCatcher
{
public:
    explicit MessageCatcher(QString answer = QString()) : answer_(std::move(answer))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { answerActiveBox(); });
        timer_.start();
    }

    QStringList titles;
    QStringList texts;
    QList<QMessageBox::Icon> icons;
    // Runs once, inside the first box's modal loop, before that box is
    // answered: what happens meanwhile, as the General page's timer would.
    std::function<void()> whileFirstOpen;

private:
    void answerActiveBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box == answered_)
            return;
        if (whileFirstOpen)
            std::exchange(whileFirstOpen, {})();
        for (QAbstractButton* button : box->buttons()) {
            if (!answer_.isEmpty() && button->text() == answer_) {
                record(box);
                button->click();
                return;
            }
        }
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            record(box);
            ok->click();
        }
    }
    void record(QMessageBox* box)
    {
        answered_ = box;
        titles << box->windowTitle();
        texts << box->text();
        icons << box->icon();
    }

    QString answer_;
    QTimer timer_;
    // A box answered already, until it goes; a later box may reuse its address.
    QPointer<QMessageBox> answered_;
};

// Waits for the receive thread's store of a device's plug-and-play state
// without running the event loop, so the General page's own timer can't act
// before the test does.
inline bool waitForPnpState(const CZPObject& device, uint8_t state)
{
    for (int i = 0; i < 400; ++i) {
        if (device.pnpState.load() == state)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Answers the HID queries for regular files the tests write: "dev XXXX"
// answers the hiddev query, "raw XXXX" only the hidraw one; anything else
// fails like a node that is no HID device.
inline int fileBackedHidIoctl(int fd, unsigned long request, void* arg)
{
    char text[32] = {};
    char kind[4] = {};
    unsigned code = 0;
    if (pread(fd, text, sizeof text - 1, 0) <= 0 || std::sscanf(text, "%3s %x", kind, &code) != 2) {
        errno = ENOTTY;
        return -1;
    }
    if (request == HIDIOCGDEVINFO && std::strcmp(kind, "dev") == 0) {
        static_cast<hiddev_devinfo*>(arg)->product = static_cast<int16_t>(code);
        return 0;
    }
    if (request == HIDIOCGRAWINFO && std::strcmp(kind, "raw") == 0) {
        static_cast<hidraw_devinfo*>(arg)->product = static_cast<int16_t>(code);
        return 0;
    }
    errno = ENOTTY;
    return -1;
}

// The requests device `dev` received, as the module's request codes in hex,
// EEPROM reads and writes as R and W with the address, runs of consecutive
// addresses folded: "3D R0-63 33 W0-40 W63 43 3D".
inline QString requestsOf(const zpsim::Simulator& sim, int dev)
{
    struct Token
    {
        char kind; // 'R', 'W', or 0 for any other request
        int first;
        int last;
        bool retry; // another attempt at the word before: never extended
    };
    std::vector<Token> tokens;
    for (const auto& frame : sim.frames(dev)) {
        const char kind = frame.cls() == 0x43 ? 'R' : frame.cls() == 0x42 ? 'W' : 0;
        const int code = frame.code();
        Token* back = tokens.empty() ? nullptr : &tokens.back();
        if (kind != 0 && back && back->kind == kind && !back->retry && code == back->last + 1) {
            back->last = code;
            continue;
        }
        const bool retry = kind != 0 && back && back->kind == kind && code == back->last;
        tokens.push_back({kind, code, code, retry});
    }
    QStringList text;
    for (const Token& t : tokens) {
        if (t.kind == 0)
            text << QStringLiteral("%1").arg(t.first, 2, 16, QLatin1Char('0')).toUpper();
        else if (t.first == t.last)
            text << QStringLiteral("%1%2").arg(t.kind).arg(t.first);
        else
            text << QStringLiteral("%1%2-%3").arg(t.kind).arg(t.first).arg(t.last);
    }
    return text.join(QLatin1Char(' '));
}

} // namespace dialogtest
