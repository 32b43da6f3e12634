#pragma once

// The "Display" page: the part of the screen the panel maps to, one of ten
// area codes, and the customised rectangle in 2048ths of the screen.

#include <array>
#include <cstdint>

#include <QString>

#include "page.h"
#include "records.h"

class QEvent;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QRadioButton;
class CZPObject;

class CSplitTab : public CBaseTab
{
    Q_OBJECT
public:
    explicit CSplitTab(void* workingInfo);

    void UpdateData(BOOL toModel) override;
    void SetWorkingInfo(void* workingInfo) override;
    // Under "Customized", a rejected edit or rectangle leaves the record as
    // it was, area code included.
    BOOL InputRejected() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    void SetDataToUI(CZPObject* pDevice);
    QRadioButton* creatCustomizedRadio(const QString& strTitle, const QString& strPicture);
    QLineEdit* creatCustomizedEdit();
    bool convertToInteger(QLineEdit* edit, int* iRet);
    void changeTopValue();
    void changeBottomValue();
    void changeLeftValue();
    void changeRightValue();
    void changeMode();

public:
    void* workingInfo = nullptr;
    QGroupBox* modeGroup = nullptr;
    QRadioButton* fullRadio = nullptr;
    QRadioButton* upperRadio = nullptr;
    QRadioButton* lowerRadio = nullptr;
    QRadioButton* leftRadio = nullptr;
    QRadioButton* rightRadio = nullptr;
    QRadioButton* quarter1Radio = nullptr;
    QRadioButton* quarter2Radio = nullptr;
    QRadioButton* quarter3Radio = nullptr;
    QRadioButton* quarter4Radio = nullptr;
    QRadioButton* customizedRadio = nullptr;
    QGroupBox* areaGroup = nullptr;
    QLabel* resolutionLabel = nullptr;
    QLineEdit* topEdit = nullptr;
    QLineEdit* bottomEdit = nullptr;
    QLineEdit* leftEdit = nullptr;
    QLineEdit* rightEdit = nullptr;
    int32_t areaLeft = 0;
    int32_t areaRight = 0;
    int32_t areaTop = 0;
    int32_t areaBottom = 0;

private:
    static constexpr std::size_t AREA_CODES = SPLIT_CUSTOMIZED + 1;

    void buildModeGroup();
    void buildAreaGroup();
    // The radios in the order of their area codes.
    std::array<QRadioButton*, AREA_CODES> radiosByCode() const;
    QRadioButton* radioForCode(int64_t code) const;
    // The code of the checked radio; false while none is checked.
    bool checkedCode(int64_t* code) const;
    void warn(const QString& text);
    // One edit into its side of the page copy; false (after its warning)
    // when the text is refused.
    bool takeEdit(QLineEdit* edit, int32_t* side);

    BOOL rejected = FALSE; // by the last UpdateData(TRUE)
    // An edit refused its text since the last Return typed into an edit.
    bool refusedSinceReturn = false;
    bool copying = false; // UpdateData(TRUE) is running
};
