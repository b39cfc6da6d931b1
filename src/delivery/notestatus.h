#pragma once
// The status workflow of stored notes: the note menu's entries with their permission checks,
// deleting an unprinted note, and correcting the lines of an unprinted note with its total
// kept in step.

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <functional>

namespace zentavo {

class DataSet;

class NoteStatus : public QObject {
    Q_OBJECT
public:
    // The entries of the note menu, in its order.
    enum class Entry { Unprinted, Printed, SignedBack, Posted, Paid, Void, Delete };

    // notes: the stored notes with the selected one current; lines: that note's lines.
    NoteStatus(DataSet &notes, DataSet &lines, QObject *parent = nullptr);

    // The clock behind 签回时间 (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    static QList<Entry> entries();
    static QString caption(Entry entry);
    // The status an entry writes; empty for the deletion.
    static QString statusOf(Entry entry);
    // The background of a note's row; invalid for the grid's normal colour.
    static QColor rowColor(const QString &status);
    static QString unprinted() { return QStringLiteral("未打印"); }

    // Carries the entry out on the selected note after its checks and questions; true when
    // the database was changed. Nothing happens on an empty list.
    bool apply(Entry entry);
    bool setStatus(Entry entry);
    bool deleteNote();

    // Whether the selected note's lines may be changed; says why not when they may not.
    bool checkLinesEditable();
    // "修改": true when the selected line was put into editing.
    bool beginLineCorrection();
    // "增加": appends a line to the selected unprinted note and puts it into editing.
    bool addLine();
    // "删除": removes the selected line of an unprinted note after asking.
    bool removeLine();
    // The focus left the lines grid: a line still in editing is saved on Yes; on No its
    // change is dropped and the note's total follows the lines as stored.
    void linesLeft();

    // 总金额 and 大写金额 of the selected note from the sum of its lines' 金额, saved at once.
    void recomputeTotal();

signals:
    // The lines may now be edited (true) or are read-only again (false).
    void linesEditable(bool editable);

private:
    void onLineFieldChanged(const QString &column);
    bool hasNote() const;

    DataSet &m_notes;
    DataSet &m_lines;
    std::function<QDateTime()> m_clock;
    QString m_action; // what a write of the note's row is logged as; empty: not logged
};

} // namespace zentavo
