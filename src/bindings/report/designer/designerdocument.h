#pragma once
// The template being designed, its selection and its undo history. Every user action is one
// undo command; the canvas and the inspector change the template only through this class,
// so that tests can drive the designer without showing a window.

#include "bindings/report/engine/reporttemplate.h"

#include <QHash>
#include <QObject>
#include <QStringList>

class QUndoStack;

namespace zentavo {

class DesignerDocument : public QObject {
    Q_OBJECT
public:
    explicit DesignerDocument(const ReportTemplate &tpl, QObject *parent = nullptr);
    ~DesignerDocument() override;

    const ReportTemplate &reportTemplate() const { return m_tpl; }
    QUndoStack *undoStack() const { return m_undo; }
    bool isModified() const;
    void setSaved(); // the current state is what the file holds

    // Selection: object names, or a band when no object is selected.
    QStringList selection() const { return m_selection; }
    void select(const QStringList &names);
    int selectedBand() const { return m_band; }
    void selectBand(int index);
    const ReportObject *object(const QString &name) const { return m_tpl.findObject(name); }
    int bandOf(const QString &name) const;

    // Geometry in millimetres. Moves and resizes apply to the whole selection.
    void moveSelection(double dx, double dy);
    void resizeSelection(double dw, double dh);
    void setGeometries(const QHash<QString, QRectF> &rects, const QString &text);
    // Replaces an object by an edited copy (the copy may carry a new, unused name).
    bool updateObject(const QString &name, const ReportObject &changed);
    // Adds an object to a band (the selected band when -1); a missing or taken name is
    // replaced by a fresh one. Returns the name used.
    QString insertObject(ObjectKind kind, int band = -1, const QPointF &at = QPointF(2, 1));
    QString insertField(const QString &dataset, const QString &column, int band = -1,
                        const QPointF &at = QPointF(2, 1));
    QString addObject(const ReportObject &object, int band);
    void deleteSelection();

    int addBand(BandType type);
    void removeBand(int index);
    bool updateBand(int index, const ReportBand &changed); // objects are kept
    void setBandHeight(int index, double height);
    void setPageSetup(const ReportPageSetup &page);

    // Used by the undo commands.
    void restore(const ReportTemplate &tpl, const QStringList &selection, int band);

signals:
    void changed();
    void selectionChanged();

private:
    void apply(const ReportTemplate &after, const QString &text, const QStringList &selection,
               int band);

    ReportTemplate m_tpl;
    QUndoStack *m_undo = nullptr;
    QStringList m_selection;
    int m_band = -1;
};

} // namespace zentavo
