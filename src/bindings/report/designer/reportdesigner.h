#pragma once
// The report designer window (modal): the page with its bands and objects drawn to scale,
// an inspector, the list of bound datasets and their columns, and the commands to insert
// objects and fields, add and remove bands, set up the page, undo, redo, preview and save.

#include "bindings/report/engine/reporttemplate.h"

#include <QDialog>
#include <QHash>
#include <QVariant>

class QAction;
class QTreeWidget;
class QScrollArea;

namespace zentavo {

class DesignerCanvas;
class DesignerDocument;
class PropertyPanel;
class ReportCursor;

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    ReportDesigner(const ReportTemplate &tpl, const QString &dataFolder, const QString &fileName,
                   QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // Datasets for the field list and the preview; cursors are not owned.
    void setDatasets(const QHash<QString, ReportCursor *> &datasets,
                     const QHash<QString, QVariant> &variables = {});

    DesignerDocument *document() const { return m_doc; }
    DesignerCanvas *canvas() const { return m_canvas; }
    PropertyPanel *inspector() const { return m_inspector; }
    QTreeWidget *fieldList() const { return m_fields; }
    const ReportTemplate &reportTemplate() const;
    QString fileName() const { return m_fileName; }

    // Writes the template to the data folder under its file name; false with a message.
    bool save();
    bool saveAs(const QString &fileName);
    // Inserts the field of the current item of the field list into the selected band.
    QString insertSelectedField();
    void preview();
    // Closing asks whether to save a changed template.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUi();
    void updateTitle();
    void insert(ObjectKind kind);
    void insertPicture();
    bool askToSave();

    DesignerDocument *m_doc;
    QString m_dataFolder;
    QString m_fileName;
    QHash<QString, ReportCursor *> m_datasets;
    QHash<QString, QVariant> m_variables;
    DesignerCanvas *m_canvas = nullptr;
    PropertyPanel *m_inspector = nullptr;
    QTreeWidget *m_fields = nullptr;
    QScrollArea *m_scroll = nullptr;
    bool m_closing = false;
};

} // namespace zentavo
