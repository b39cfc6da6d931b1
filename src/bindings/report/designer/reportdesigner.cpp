/*
 * Builds the modal report designer around one DesignerDocument that the canvas, the property panel
 * and the undo and redo actions all share. Toolbar actions call the document's insert, delete,
 * band and page-setup methods. The document's undo stack also keeps the window title up to date.
 * setDatasets fills the field tree with each dataset's columns and the variables, and a dragged or
 * double-clicked leaf becomes a text object holding a bracketed field expression. Saving writes
 * the template into the data folder under the file name; saveAs retargets both and rolls them back
 * on failure. Closing, by either path, first asks whether to save a modified template.
 */
#include "bindings/report/designer/reportdesigner.h"

#include "bindings/report/designer/designercanvas.h"
#include "bindings/report/designer/designerdocument.h"
#include "bindings/report/designer/propertypanel.h"
#include "bindings/report/engine/reportbuilder.h"
#include "bindings/report/engine/templatefile.h"
#include "bindings/report/modalrunner.h"
#include "bindings/report/preview/pagesetupdialog.h"
#include "bindings/report/preview/reportpreview.h"
#include "bindings/report/reportcursor.h"
#include "core/dialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace zentavo {

namespace {
// Columns and variables can be dragged onto the page.
class FieldTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Only leaf items (columns or variables) can be dragged, and only the first selected item is
    // carried, as its Qt::UserRole expression encoded in UTF-8; a top-level dataset or variables
    // header has no parent, so it yields no drag data.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override {
        if (items.isEmpty() || !items.first()->parent())
            return nullptr;
        auto *data = new QMimeData;
        data->setData(QLatin1String(DesignerCanvas::kFieldMime),
                      items.first()->data(0, Qt::UserRole).toString().toUtf8());
        return data;
    }
};
} // namespace

// The document is created as a child of this dialog, so it lives as long as the window.
// updateTitle sets the first caption, and after that each switch of the undo stack between clean
// and modified refreshes the trailing asterisk.
ReportDesigner::ReportDesigner(const ReportTemplate &tpl, const QString &dataFolder,
                               const QString &fileName, QWidget *parent)
    : QDialog(parent), m_doc(new DesignerDocument(tpl, this)), m_dataFolder(dataFolder),
      m_fileName(fileName) {
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1200, 800);
    buildUi();
    updateTitle();
    connect(m_doc->undoStack(), &QUndoStack::cleanChanged, this, [this] { updateTitle(); });
}

ReportDesigner::~ReportDesigner() = default;

const ReportTemplate &ReportDesigner::reportTemplate() const {
    return m_doc->reportTemplate();
}

void ReportDesigner::buildUi() {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("designerToolBar"));
    layout->addWidget(bar);
    // Adds a toolbar action with an object name and an optional shortcut, and connects its trigger
    // to the given callable; the default empty key sequence leaves the action without a shortcut.
    auto action = [&](const QString &name, const QString &text, auto slot,
                      const QKeySequence &key = {}) {
        QAction *a = bar->addAction(text);
        a->setObjectName(name);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(
        QStringLiteral("saveAction"), QStringLiteral("保存"), [this] { save(); },
        QKeySequence::Save);
    // An empty path means the file dialog was cancelled, so nothing is saved.
    action(QStringLiteral("saveAsAction"), QStringLiteral("另存为"), [this] {
        const QString path = Dialogs::instance().saveFile(QStringLiteral("另存为"), m_dataFolder,
                                                          QStringLiteral("报表模板 (*.fr3 *.prt)"));
        if (!path.isEmpty())
            saveAs(path);
    });
    action(QStringLiteral("previewAction"), QStringLiteral("预览"), [this] { preview(); });
    bar->addSeparator();
    // The undo and redo actions come from the document's undo stack, which enables them and sets
    // their text as commands are pushed, undone and redone.
    QAction *undo = m_doc->undoStack()->createUndoAction(this, QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("undoAction"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = m_doc->undoStack()->createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("redoAction"));
    redo->setShortcut(QKeySequence::Redo);
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    action(QStringLiteral("insertTextAction"), QStringLiteral("文本"),
           [this] { insert(ObjectKind::Text); });
    action(QStringLiteral("insertPictureAction"), QStringLiteral("图片"),
           [this] { insertPicture(); });
    action(QStringLiteral("insertBarcodeAction"), QStringLiteral("条码"),
           [this] { insert(ObjectKind::Barcode); });
    action(QStringLiteral("insertLineAction"), QStringLiteral("直线"),
           [this] { insert(ObjectKind::Line); });
    action(QStringLiteral("insertRectAction"), QStringLiteral("矩形"),
           [this] { insert(ObjectKind::Rect); });
    action(QStringLiteral("insertFieldAction"), QStringLiteral("插入字段"),
           [this] { insertSelectedField(); });
    action(QStringLiteral("deleteAction"), QStringLiteral("删除对象"),
           [this] { m_doc->deleteSelection(); });
    bar->addSeparator();
    auto *bandMenu = new QMenu(this);
    // The add-band menu offers these eight band types in this order; each entry's object name is
    // built from the type's key, and triggering it calls addBand with the captured type.
    const BandType types[] = {BandType::ReportTitle,   BandType::PageHeader,
                              BandType::GroupHeader,   BandType::MasterData,
                              BandType::GroupFooter,   BandType::MasterFooter,
                              BandType::ReportSummary, BandType::PageFooter};
    for (BandType t : types) {
        QAction *a = bandMenu->addAction(bandTypeCaption(t));
        a->setObjectName(QStringLiteral("addBand_") + bandTypeKey(t));
        connect(a, &QAction::triggered, this, [this, t] { m_doc->addBand(t); });
    }
    auto *addBand = new QToolButton(bar);
    addBand->setObjectName(QStringLiteral("addBandButton"));
    addBand->setText(QStringLiteral("添加区域"));
    addBand->setAccessibleName(QStringLiteral("添加区域"));
    addBand->setMenu(bandMenu);
    addBand->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(addBand);
    // A band is removed only when one is selected, no object is selected and the user confirms;
    // the question names the band, read from the template's band list at the selected index.
    action(QStringLiteral("removeBandAction"), QStringLiteral("删除区域"), [this] {
        const int band = m_doc->selectedBand();
        if (band >= 0 && m_doc->selection().isEmpty() &&
            Dialogs::instance().ask(QStringLiteral("要删除区域“%1”及其中的对象吗?")
                                        .arg(m_doc->reportTemplate().bands[band].name)))
            m_doc->removeBand(band);
    });
    // The dialog starts from the template's current page setup, and the document changes only when
    // the dialog is accepted.
    action(QStringLiteral("pageSetupAction"), QStringLiteral("页面设置"), [this] {
        PageSetupDialog dialog(m_doc->reportTemplate().page, this);
        if (dialog.exec() == QDialog::Accepted)
            m_doc->setPageSetup(dialog.pageSetup());
    });
    // Each zoom entry stores its percentage as item data, and a change passes the percentage
    // divided by 100 to the canvas, e.g. 150 becomes a factor of 1.5. Index 2 is 100%, and it is
    // set before the connection, so the initial choice does not call setZoom.
    auto *zoom = new QComboBox(bar);
    zoom->setObjectName(QStringLiteral("designerZoom"));
    zoom->setAccessibleName(QStringLiteral("缩放"));
    for (int p : {50, 75, 100, 150, 200, 300, 400})
        zoom->addItem(QStringLiteral("%1%").arg(p), p);
    zoom->setCurrentIndex(2);
    bar->addWidget(zoom);
    connect(zoom, &QComboBox::currentIndexChanged, this,
            [this, zoom] { m_canvas->setZoom(zoom->currentData().toInt() / 100.0); });

    // A three-pane splitter holds the field tree, the scrollable canvas and the inspector; stretch
    // factor 1 on pane 1 gives the canvas any extra width, and the panes start at 180, 760 and 280
    // pixels.
    auto *split = new QSplitter(this);
    m_fields = new FieldTree(split);
    m_fields->setDragEnabled(true);
    m_fields->setDragDropMode(QAbstractItemView::DragOnly);
    m_fields->setObjectName(QStringLiteral("fieldList"));
    m_fields->setAccessibleName(QStringLiteral("数据字段"));
    m_fields->setHeaderLabel(QStringLiteral("数据字段"));
    connect(m_fields, &QTreeWidget::itemDoubleClicked, this, [this] { insertSelectedField(); });
    m_scroll = new QScrollArea(split);
    m_scroll->setObjectName(QStringLiteral("designerScroll"));
    m_canvas = new DesignerCanvas(m_doc, m_scroll);
    m_scroll->setWidget(m_canvas);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_inspector = new PropertyPanel(m_doc, split);
    // Double-clicking an object on the canvas moves keyboard focus into the inspector's text
    // editor.
    connect(m_canvas, &DesignerCanvas::objectDoubleClicked, m_inspector,
            &PropertyPanel::focusText);
    split->addWidget(m_fields);
    split->addWidget(m_scroll);
    split->addWidget(m_inspector);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 760, 280});
    layout->addWidget(split, 1);
}

// Replaces the stored datasets and variables, which preview later hands to the report builder, and
// rebuilds the field tree from scratch. Datasets appear sorted by name, each with its columns as
// children whose stored expression quotes the column, e.g. dataset orders and column total give
// [orders."total"].
void ReportDesigner::setDatasets(const QHash<QString, ReportCursor *> &datasets,
                                 const QHash<QString, QVariant> &variables) {
    m_datasets = datasets;
    m_variables = variables;
    m_fields->clear();
    QStringList names = datasets.keys();
    names.sort();
    for (const QString &name : names) {
        auto *top = new QTreeWidgetItem(m_fields, {name});
        for (const QString &col : datasets.value(name)->columns()) {
            auto *item = new QTreeWidgetItem(top, {col});
            item->setData(0, Qt::UserRole, QStringLiteral("[%1.\"%2\"]").arg(name, col));
        }
        top->setExpanded(true);
    }
    // A variables group is added only when there is at least one variable; each leaf stores the
    // variable name in brackets, e.g. [today].
    QStringList vars = variables.keys();
    vars.sort();
    if (!vars.isEmpty()) {
        auto *top = new QTreeWidgetItem(m_fields, {QStringLiteral("变量")});
        for (const QString &v : vars) {
            auto *item = new QTreeWidgetItem(top, {v});
            item->setData(0, Qt::UserRole, u'[' + v + u']');
        }
        top->setExpanded(true);
    }
    // The inspector receives the same sorted dataset names.
    m_inspector->setDatasetNames(names);
}

// Returns what addObject returns for the new text object, or an empty string when no leaf is
// current or when no band is selected; in the second case the user is also warned.
QString ReportDesigner::insertSelectedField() {
    QTreeWidgetItem *item = m_fields->currentItem();
    if (!item || !item->parent())
        return {};
    if (m_doc->selectedBand() < 0) {
        Dialogs::instance().warn(QStringLiteral("请先添加或选择要放置对象的区域。"));
        return {};
    }
    // The kind stays at the ReportObject default, and the object is placed at 2, 1 with a size of
    // 30 by 6; its text is the field expression stored on the leaf.
    ReportObject o;
    o.rect = QRectF(2, 1, 30, 6);
    o.text = item->data(0, Qt::UserRole).toString();
    return m_doc->addObject(o, m_doc->selectedBand());
}

// Objects need a target band; without a selected band the user is warned and nothing is inserted.
void ReportDesigner::insert(ObjectKind kind) {
    if (m_doc->selectedBand() < 0)
        Dialogs::instance().warn(QStringLiteral("请先添加或选择要放置对象的区域。"));
    else
        m_doc->insertObject(kind);
}

// A picture object is added even when the file dialog is cancelled or the image cannot be read,
// and in those cases its picture stays empty. A readable image is converted to ARGB32 before it is
// stored.
void ReportDesigner::insertPicture() {
    if (m_doc->selectedBand() < 0) {
        Dialogs::instance().warn(QStringLiteral("请先添加或选择要放置对象的区域。"));
        return;
    }
    const QString path =
        Dialogs::instance().openFile(QStringLiteral("选择图片"), m_dataFolder,
                                     QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    ReportObject o;
    o.kind = ObjectKind::Picture;
    o.rect = QRectF(2, 1, 25, 20);
    if (!path.isEmpty()) {
        const QImage img(path);
        if (img.isNull())
            Dialogs::instance().warn(QStringLiteral("无法读取图片“%1”。").arg(path));
        else
            o.picture = img.convertToFormat(QImage::Format_ARGB32);
    }
    m_doc->addObject(o, m_doc->selectedBand());
}

// With no file name yet, save acts as save-as. A cancelled dialog returns false; otherwise saveAs
// sets the target and calls back into save, this time with a name.
bool ReportDesigner::save() {
    if (m_fileName.isEmpty()) {
        const QString path = Dialogs::instance().saveFile(QStringLiteral("另存为"), m_dataFolder,
                                                          QStringLiteral("报表模板 (*.fr3 *.prt)"));
        return !path.isEmpty() && saveAs(path);
    }
    // The file name is resolved against the data folder. On failure the TemplateFile message names
    // the file and the document is not marked saved.
    const QString path = QDir(m_dataFolder).filePath(m_fileName);
    const TemplateFile::Result r = TemplateFile::save(path, m_doc->reportTemplate());
    if (!r.ok()) {
        Dialogs::instance().warn(TemplateFile::message(r, m_fileName));
        return false;
    }
    m_doc->setSaved();
    return true;
}

bool ReportDesigner::saveAs(const QString &fileName) {
    // A bare name goes into the data folder, where the program looks for templates.
    const QFileInfo info(fileName);
    // The previous folder and name are kept, so a failed save leaves the designer pointing at its
    // old file rather than at a path that was never written.
    const QString previousFolder = m_dataFolder, previousName = m_fileName;
    // An absolute path moves the data folder to that file's directory. A relative name, even one
    // with subfolders, is kept whole and later resolved against the current folder.
    if (info.isAbsolute()) {
        m_dataFolder = info.absolutePath();
        m_fileName = info.fileName();
    } else {
        m_fileName = fileName;
    }
    // updateTitle shows the new file name, which the cleanChanged connection alone would not
    // refresh when the stack's clean state does not change.
    if (save()) {
        updateTitle();
        return true;
    }
    m_dataFolder = previousFolder;
    m_fileName = previousName;
    return false;
}

// Builds the report from the current, possibly unsaved, template with the stored datasets and
// variables, and shows it in a preview dialog run through ModalRunner.
void ReportDesigner::preview() {
    ReportBuilder builder(m_doc->reportTemplate());
    builder.setDatasets(m_datasets);
    builder.setVariables(m_variables);
    ReportPreview dialog(builder.build(), this);
    ModalRunner::run(dialog);
}

void ReportDesigner::updateTitle() {
    setWindowTitle(QStringLiteral("报表设计 - ") +
                   (m_fileName.isEmpty() ? QStringLiteral("新报表") : m_fileName) +
                   (m_doc->isModified() ? QStringLiteral(" *") : QString()));
}

// Returns true when closing may go ahead: nothing is modified, the user declines to save, or the
// save succeeds. Only a failed or cancelled save keeps the window open.
bool ReportDesigner::askToSave() {
    if (!m_doc->isModified())
        return true;
    if (Dialogs::instance().ask(QStringLiteral("报表已修改，要保存吗?")))
        return save();
    return true;
}

void ReportDesigner::closeEvent(QCloseEvent *event) {
    // Skips the question when m_closing shows that reject, which has already asked, is under way.
    if (!m_closing && !askToSave()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The flag is raised only around QDialog::reject and lowered afterwards, so later close events ask
// again.
void ReportDesigner::reject() {
    if (!askToSave())
        return;
    m_closing = true;
    QDialog::reject();
    m_closing = false;
}

} // namespace zentavo
