#pragma once

// The program's main dialog, the base of its settings pages, and the record
// that keeps a second copy of the program from starting.

#include <cstdint>

#include <QDialog>
#include <QString>
#include <QWidget>

#include "table.h"

class QPushButton;
class QTabWidget;
class QTranslator;
class CZPObject;

using BOOL = uint16_t;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr int INSTANCE_KEY = 1234;
constexpr int INSTANCE_SIZE = 8;
// Non-zero, so that a freshly created (all-zero) segment never reads as the
// record of process 0, whose liveness test would address our process group.
constexpr uint32_t INSTANCE_CHECK_OFFSET = 0x2A5C1E37;

struct tagInstanceInfo
{
    int32_t pid;
    int32_t check; // pid + INSTANCE_CHECK_OFFSET, modulo 2^32
};
static_assert(sizeof(tagInstanceInfo) == INSTANCE_SIZE);

// The program: single-instance guard, resources, translation, splash screen,
// then the dialog run modally. Its result is the exit status.
int ZentapadMain(int argc, char** argv);

// Loads and installs the program's catalogue in the variant the locale
// chooses, and the toolkit's own catalogue in the same language. Both
// translators must outlive the application's use of them.
void InstallTranslations(QTranslator* own, QTranslator* toolkit);

// Nodes of the kernel's event interface take neither press and hold nor a
// mouse-mode change: the settings pages disable those controls for them.
bool IsEventNode(const char* path);

// A device object's node path as text (at most DEVICE_NAME_MAX characters).
QString DevicePathText(const char* path);

// The dialog's window title for an active device: "VorlenzTouch - " and its
// node path (a device object keeps at most 35 characters of it).
QString DeviceTitle(const char* path);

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

class CZentapad : public QDialog
{
    Q_OBJECT
public:
    CZentapad(int instanceShmId, void* instanceShmAddr, QWidget* parent);
    ~CZentapad() override;

signals:
    void scanPageStatus();

public slots:
    // Pages to models, models to the module. *bResult is 1 when an attached
    // device had changes; the result is TRUE when every write succeeded. A
    // page that refused its input makes it FALSE with *bResult 0: nothing
    // was sent.
    BOOL validate(BOOL* bResult);
    void okay();
    void apply();
    int enumDevices();

public:
    CZPObject* devices[DV_MAX_DEVICES] = {};
    CBaseTab* pages[DV_MAX_DEVICES] = {};
    CZPObject* activeDevice = nullptr;
    QTabWidget* tabWidget = nullptr;
    QPushButton* applyButton = nullptr;
    int deviceCount = 0;
    int pageCount = 0;
    QString titleText;
    tagversion moduleVersion{};
    int instanceShmId;
    void* instanceShmAddr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildPages();
    void addSettingsPage(CBaseTab* page, const QString& title);
    void layOut(QPushButton* okButton, QPushButton* cancelButton);
    BOOL writeDirtyRecords(CZPObject* device);
    // Apply with its result message; false when a page refused its input.
    bool applyChanges();
    void warnModuleFailure();

    // A record of the active device could not be read at start-up: the pages
    // show defaults, not the controller's values, and the user is told once.
    bool activeDeviceUnread = false;
};
