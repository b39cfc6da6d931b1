#pragma once
// Paper size, orientation and margins of a report, in millimetres, and the turn of the page
// on the sheet that goes through the printer.

#include "bindings/report/engine/reporttemplate.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QRadioButton;

namespace zentavo {

class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const ReportPageSetup &page, QWidget *parent = nullptr);
    ReportPageSetup pageSetup() const;
    void setPageSetup(const ReportPageSetup &page);

private:
    void paperChosen();
    void orientationChosen();
    void showSheet();

    QComboBox *m_paper = nullptr;
    QDoubleSpinBox *m_width = nullptr;
    QDoubleSpinBox *m_height = nullptr;
    QRadioButton *m_portrait = nullptr;
    QRadioButton *m_landscape = nullptr;
    QDoubleSpinBox *m_margins[4] = {};
    QComboBox *m_rotation = nullptr;
    QLabel *m_sheet = nullptr;
    bool m_updating = false;
};

} // namespace zentavo
