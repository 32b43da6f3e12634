#pragma once

// The main dialog: the device objects of the controllers in the module's
// device table, the tabs of the active one's pages, and Apply and OK. The
// General page reads and writes the public members directly.
//
// The constructor, which assembles every page, lives with the program's
// start (main.cpp): the pages may then know this class without this class
// knowing them.

#include <QDialog>
#include <QString>

#include "page.h"
#include "table.h"

class QPushButton;
class QTabWidget;
class CZPObject;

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
    // By slot: a record of the device could not be read at start-up, so the
    // pages show defaults for it, not the controller's values. Cleared once
    // the user has been told, or once a re-read took every record.
    bool unreadDevices[DV_MAX_DEVICES] = {};

    // Tells the user, once per device, that the active device's values are
    // not the controller's.
    void reportUnreadActiveDevice();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildPages();
    void addSettingsPage(CBaseTab* page, const QString& title);
    void layOut(QPushButton* okButton, QPushButton* cancelButton);
    BOOL writeDirtyRecords(CZPObject* device);
    // Apply with its result message; false when a page refused its input.
    bool applyChanges();
    void warnModuleFailure();
};
