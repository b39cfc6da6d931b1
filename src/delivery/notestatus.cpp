#include "delivery/notestatus.h"

#include "core/amounttext.h"
#include "core/currentuser.h"
#include "core/dialogs.h"
#include "core/operationlog.h"
#include "data/dataset.h"
#include "delivery/deliverylist.h"
#include "delivery/notestore.h"

#include <QPointer>
#include <optional>

namespace zentavo {

namespace {

const QString kStatus = QStringLiteral("状态");
const QString kNumber = QStringLiteral("送货单号");
const QString kAmount = QStringLiteral("金额");
const QString kNotUnprintedEdit = QStringLiteral("送货单不是未打印状态，不能再修改!");

} // namespace

NoteStatus::NoteStatus(DataSet &notes, DataSet &lines, QObject *parent)
    : QObject(parent), m_notes(notes), m_lines(lines)
{
    connect(&m_lines, &DataSet::fieldChanged, this, &NoteStatus::onLineFieldChanged);
    OperationLog::watch(m_lines, oplog::kCorrectLines, kNumber);
    // A note's own row is logged for the status entries and the deletion; the total that a
    // line correction saves follows from the lines, whose record says what changed.
    m_notes.setWriteRecorder([self = QPointer<NoteStatus>(this)](const RowWrite &w) {
        if (!self || self->m_action.isEmpty())
            return;
        OperationLog::write(self->m_notes.store(), self->m_action, w.table,
                            self->m_notes.text(kNumber),
                            OperationLog::describe(w, {},
                                                   {kNumber, QStringLiteral("日期"),
                                                    QStringLiteral("客户名称"),
                                                    QStringLiteral("总金额"), kStatus}));
    });
}

namespace {
// The action the notes' recorder files a write under, for as long as it lives.
struct ActionScope {
    QString &action;
    ActionScope(QString &a, const QString &now) : action(a) { action = now; }
    ~ActionScope() { action.clear(); }
};
} // namespace

QList<NoteStatus::Entry> NoteStatus::entries()
{
    return {Entry::Unprinted, Entry::Printed, Entry::SignedBack, Entry::Posted,
            Entry::Paid,      Entry::Void,    Entry::Delete};
}

QString NoteStatus::caption(Entry entry)
{
    switch (entry) {
    case Entry::Unprinted:
        return QStringLiteral("未打印 &W");
    case Entry::Printed:
        return QStringLiteral("已打印 &Y");
    case Entry::SignedBack:
        return QStringLiteral("已签回 &Q");
    case Entry::Posted:
        return QStringLiteral("已过账 &G");
    case Entry::Paid:
        return QStringLiteral("已收款 &S");
    case Entry::Void:
        return QStringLiteral("已作废 &F");
    case Entry::Delete:
        return QStringLiteral("删除   &D");
    }
    return {};
}

QString NoteStatus::statusOf(Entry entry)
{
    switch (entry) {
    case Entry::Unprinted:
        return QStringLiteral("未打印");
    case Entry::Printed:
        return QStringLiteral("已打印");
    case Entry::SignedBack:
        return QStringLiteral("已签回");
    case Entry::Posted:
        return QStringLiteral("已过账");
    case Entry::Paid:
        return QStringLiteral("已收款");
    case Entry::Void:
        return QStringLiteral("已作废");
    case Entry::Delete:
        return {};
    }
    return {};
}

QColor NoteStatus::rowColor(const QString &status)
{
    if (status == QStringLiteral("未打印"))
        return QColor(253, 226, 187);
    if (status == QStringLiteral("已打印"))
        return QColor(166, 202, 240);
    if (status == QStringLiteral("已签回"))
        return QColor(192, 220, 192);
    if (status == QStringLiteral("已过账"))
        return QColor(251, 217, 81);
    if (status == QStringLiteral("已作废"))
        return QColor(128, 128, 128);
    return {}; // "已收款" and anything else: the grid's own colour
}

bool NoteStatus::hasNote() const
{
    return m_notes.isOpen() && m_notes.currentRow() >= 0;
}

bool NoteStatus::apply(Entry entry)
{
    return entry == Entry::Delete ? deleteNote() : setStatus(entry);
}

bool NoteStatus::setStatus(Entry entry)
{
    if (!hasNote() || entry == Entry::Delete)
        return false;
    std::optional<Operation> op;
    switch (entry) {
    case Entry::Unprinted:
        op = Operation::MarkUnprinted;
        break;
    case Entry::Printed:
        op = Operation::MarkPrinted;
        break;
    case Entry::Posted:
        op = Operation::MarkPosted;
        break;
    case Entry::Paid:
        op = Operation::MarkPaid;
        break;
    case Entry::Void:
        op = Operation::MarkVoid;
        break;
    default:
        break; // signing back is open to everyone
    }
    if (op && !permissions::check(*op))
        return false;
    m_notes.edit();
    if (entry == Entry::SignedBack) {
        const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
        m_notes.setValue(QStringLiteral("签回人员"), CurrentUser::instance().UserName);
        m_notes.setValue(QStringLiteral("签回时间"),
                         now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
    m_notes.setValue(kStatus, statusOf(entry));
    ActionScope logged(m_action, oplog::kStatus);
    try {
        m_notes.post();
    } catch (...) {
        m_notes.cancel();
        throw;
    }
    return true;
}

bool NoteStatus::deleteNote()
{
    if (!hasNote())
        return false;
    bool deleted = false;
    if (m_notes.text(kStatus) != unprinted()) {
        Dialogs::instance().warn(QStringLiteral("送货单不是未打印状态，不能删除送货单!"));
    } else if (Dialogs::instance().ask(QStringLiteral("您是否真的要删除这笔送货单记录吗?"))) {
        // Lines and head go together or not at all. Lines carry only the note's number: where
        // an older file has several notes under one number, a line is the note's own only
        // when its customer tells it apart; the others' lines stay.
        Transaction tx(m_notes.store(), true);
        ActionScope logged(m_action, oplog::kDeleteNote);
        m_notes.store().exec(
            QStringLiteral("delete  from shdsp\nwhere 送货单号 =:sno and "
                           "((select count(*) from shd where 送货单号=:sno)<=1 or "
                           "(coalesce(客户名称,'')=coalesce(:kh,'') and (select count(*) from shd "
                           "where 送货单号=:sno and coalesce(客户名称,'')=coalesce(:kh,''))=1))"),
            {{QStringLiteral("sno"), m_notes.value(kNumber)},
             {QStringLiteral("kh"), m_notes.value(QStringLiteral("客户名称"))}});
        m_notes.remove();
        tx.commit();
        deleted = true;
    }
    if (m_lines.isOpen())
        m_lines.reopen();
    return deleted;
}

bool NoteStatus::checkLinesEditable()
{
    if (!hasNote())
        return false;
    if (m_notes.text(kStatus) == unprinted())
        return true;
    emit linesEditable(false);
    Dialogs::instance().warn(kNotUnprintedEdit);
    return false;
}

bool NoteStatus::beginLineCorrection()
{
    if (!checkLinesEditable())
        return false;
    emit linesEditable(true);
    if (m_lines.currentRow() < 0)
        return false;
    m_lines.edit();
    return true;
}

bool NoteStatus::addLine()
{
    if (!checkLinesEditable())
        return false;
    // Lines keep the order they were added in: the next id after the note's last one.
    const qint64 id = m_notes.store()
                          .scalar(QStringLiteral("select coalesce(max(id),0)+1 from shdsp "
                                                 "where 送货单号=:sno"),
                                  {{QStringLiteral("sno"), m_notes.value(kNumber)}})
                          .toLongLong();
    m_lines.append();
    m_lines.setValue(QStringLiteral("id"), id);
    m_lines.setValue(kNumber, m_notes.value(kNumber));
    m_lines.setValue(QStringLiteral("客户名称"), m_notes.value(QStringLiteral("客户名称")));
    emit linesEditable(true);
    return true;
}

bool NoteStatus::removeLine()
{
    if (!checkLinesEditable() || m_lines.currentRow() < 0)
        return false;
    if (!Dialogs::instance().ask(QStringLiteral("您是否真的要删除这条送货单明细吗?")))
        return false;
    Transaction tx(m_notes.store(), true);
    m_lines.remove();
    recomputeTotal();
    tx.commit();
    return true;
}

void NoteStatus::linesLeft()
{
    if (!m_lines.isEditing())
        return;
    if (Dialogs::instance().ask(QStringLiteral("您修改了这笔记录,要保存吗?"),
                                QStringLiteral("信息"))) {
        m_lines.post();
        return;
    }
    // The total was saved with the typed amount; bring it back to the lines as stored.
    m_lines.cancel();
    if (hasNote())
        recomputeTotal();
}

void NoteStatus::recomputeTotal()
{
    if (!hasNote())
        return;
    const double sum = m_lines.sum(kAmount);
    // Capitals first: an amount they cannot express changes nothing.
    const QString capitals = DeliveryList::amountText(sum);
    m_notes.setValue(QStringLiteral("总金额"), NoteStore::noteTotal(sum));
    m_notes.setValue(QStringLiteral("大写金额"), capitals);
    m_notes.post();
}

void NoteStatus::onLineFieldChanged(const QString &column)
{
    if (column.compare(kAmount, Qt::CaseInsensitive) != 0)
        return;
    try {
        recomputeTotal();
    } catch (const AmountTextError &e) {
        // A total the capitals cannot express is not stored; the line goes back as it was,
        // so that lines and total never disagree.
        m_lines.cancel();
        Dialogs::instance().warn(e.message());
    }
}

} // namespace zentavo
