#pragma once
// Edits the selected object (name, position and size in mm, font, alignment, frame, text,
// format, barcode and picture settings) or, without an object, the selected band.

#include "bindings/report/engine/reporttemplate.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

namespace zentavo {

class DesignerDocument;

class PropertyPanel : public QWidget {
    Q_OBJECT
public:
    explicit PropertyPanel(DesignerDocument *doc, QWidget *parent = nullptr);
    void setDatasetNames(const QStringList &names);
    // Writes the editors back into the document (one undo command when something changed).
    void commitObject();
    void commitBand();
    void refresh();
    // Puts the cursor into the text editor (double click on an object).
    void focusText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildObjectPage();
    QWidget *buildBandPage();

    DesignerDocument *m_doc;
    bool m_loading = false;
    QString m_current;
    QStackedWidget *m_stack = nullptr;

    QLabel *m_kind = nullptr;
    QLineEdit *m_name = nullptr;
    QDoubleSpinBox *m_x = nullptr, *m_y = nullptr, *m_w = nullptr, *m_h = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QComboBox *m_family = nullptr;
    QDoubleSpinBox *m_size = nullptr;
    QCheckBox *m_bold = nullptr, *m_italic = nullptr, *m_underline = nullptr;
    QComboBox *m_hAlign = nullptr, *m_vAlign = nullptr;
    QCheckBox *m_wordWrap = nullptr, *m_stretch = nullptr, *m_visible = nullptr;
    QCheckBox *m_frame[4] = {};
    QDoubleSpinBox *m_frameWidth = nullptr;
    QComboBox *m_format = nullptr;
    QLineEdit *m_pattern = nullptr;
    QComboBox *m_symbology = nullptr;
    QCheckBox *m_showText = nullptr;
    QLineEdit *m_field = nullptr;
    QDoubleSpinBox *m_lineWidth = nullptr;

    QLabel *m_bandType = nullptr;
    QLineEdit *m_bandName = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QComboBox *m_dataset = nullptr;
    QLineEdit *m_condition = nullptr;
    QCheckBox *m_bandStretch = nullptr;
};

} // namespace zentavo
