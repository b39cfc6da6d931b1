/*
 * Implements the backup, restore and log commands for a database kept as a local file. Each
 * DataSafety command checks permission first, shows the server text instead when the store is on a
 * server, asks for a folder or file, and ends in a message; a DbError is caught here and ends the
 * command with a warning. SafetyModule puts the three actions into the system menu, writes the
 * main window's pending edits before any of them runs, and calls the restart function only after a
 * restore that replaced the database.
 */
#include "settings/datasafety.h"

#include "core/currentuser.h"
#include "core/dialogs.h"
#include "core/maindata.h"
#include "core/operationlog.h"
#include "data/backup.h"
#include "data/datastore.h"
#include "data/schema.h"
#include "settings/operationlogform.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace zentavo {

namespace {

const QString kBackupCaption = QStringLiteral("数据备份");
const QString kRestoreCaption = QStringLiteral("数据恢复");

// A busy cursor for as long as the object lives.
struct BusyCursor {
    // Cursor calls need a QApplication; under a bare QCoreApplication this object does nothing.
    BusyCursor()
    {
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyCursor()
    {
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::restoreOverrideCursor();
    }
};

} // namespace

QString DataSafety::backupFolderName(const QDateTime &when)
{
    // The stamp runs from year down to second, so backup folders sort by time; two backups in the
    // same second get the same name.
    return QStringLiteral("Zentavo备份_") + when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

QString DataSafety::copiesFolder() const
{
    return QDir(m_store.folder()).filePath(QStringLiteral("backup"));
}

QString DataSafety::serverBackupText()
{
    return QStringLiteral(
        "数据保存在数据库服务器上，备份和恢复由服务器负责，不在本机进行。\r"
        "请数据库管理员在服务器上定期备份，例如：\r"
        "pg_dump -Fc -f zentavo-年月日.dump 数据库名\r"
        "恢复到一个新建的空数据库：\r"
        "pg_restore -d 新数据库名 zentavo-年月日.dump");
}

QString DataSafety::backUp(const QDateTime &now)
{
    if (!permissions::check(Operation::DataSafety))
        return QString();
    Dialogs &dialogs = Dialogs::instance();
    if (m_store.isServer()) {
        dialogs.inform(serverBackupText(), kBackupCaption);
        return QString();
    }
    const QString parent = dialogs.chooseFolder(kBackupCaption, QDir::homePath());
    if (parent.isEmpty())
        return QString();
    const QString folder = QDir(parent).filePath(backupFolderName(now));
    qint64 notes = 0;
    try {
        // Declared inside the try, so the cursor is restored before either the warning or the
        // success message appears.
        BusyCursor busy;
        if (!QDir().mkpath(folder))
            throw DbError(QStringLiteral("无法建立文件夹 %1").arg(folder), folder);
        const QString file = QDir(folder).filePath(DataStore::databaseFileName());
        backup::copyTo(m_store, file);
        // The note count shown in the message comes from inspecting the copied file, not the
        // running database.
        notes = backup::inspect(file).notes;
        // The report layouts belong to the studio's data as much as the notes do.
        QDir from(m_store.folder());
        for (const QString &t :
             from.entryList({QStringLiteral("*.fr3"), QStringLiteral("*.prt")}, QDir::Files))
            if (!QFile::copy(from.filePath(t), QDir(folder).filePath(t)))
                throw DbError(QStringLiteral("无法复制报表文件 %1").arg(t), folder);
    } catch (const DbError &e) {
        dialogs.warn(QStringLiteral("数据备份没有完成：\r%1").arg(e.message()), kBackupCaption);
        return QString();
    }
    dialogs.inform(QStringLiteral("数据备份完成，备份经检查完好。\r%1\r共 %2 张送货单。")
                       .arg(QDir::toNativeSeparators(folder))
                       .arg(notes),
                   kBackupCaption);
    return folder;
}

bool DataSafety::restore(const QDateTime &now)
{
    if (!permissions::check(Operation::DataSafety))
        return false;
    Dialogs &dialogs = Dialogs::instance();
    if (m_store.isServer()) {
        dialogs.inform(serverBackupText(), kRestoreCaption);
        return false;
    }
    const QString file = dialogs.openFile(kRestoreCaption, copiesFolder(),
                                          QStringLiteral("数据库文件 (*.db);;所有文件 (*)"));
    if (file.isEmpty())
        return false;
    backup::Info info;
    try {
        // The file is inspected before anything is asked or changed, so a file that cannot be read
        // ends the command with the current data untouched.
        info = backup::inspect(file);
    } catch (const DbError &e) {
        dialogs.warn(e.message() + QStringLiteral("\r当前数据没有改变。"), kRestoreCaption);
        return false;
    }
    const QString question =
        QStringLiteral("备份文件：%1\r备份时间：%2\r送货单：%3 张\r\r"
                       "恢复后当前数据将被这份备份替换（当前数据先另存为安全副本）。\r"
                       "是否恢复?")
            .arg(QDir::toNativeSeparators(file),
                 info.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            .arg(info.notes);
    if (!dialogs.ask(question, kRestoreCaption))
        return false;
    // The safety copy is named 恢复前_ plus the time the command ran and goes into the copies folder;
    // backup::restore receives its path with the chosen file.
    const QString safety = QDir(copiesFolder())
                               .filePath(QStringLiteral("恢复前_%1.db")
                                             .arg(now.toString(QStringLiteral("yyyyMMdd_HHmmss"))));
    try {
        BusyCursor busy;
        backup::restore(m_store, file, safety);
    } catch (const DbError &e) {
        dialogs.warn(QStringLiteral("数据恢复没有完成，当前数据没有改变：\r%1").arg(e.message()),
                     kRestoreCaption);
        return false;
    }
    // The restored file records its own restore; an older copy gets the log's table first (the
    // upgrade at the next open leaves it as it is). The data are back either way, so a record
    // that cannot be written is not a reason to say the restore failed; the message says so.
    QString unlogged;
    try {
        Transaction tx(m_store, true);
        // The log's statements run before the write so that an older restored copy has a table to
        // write into.
        m_store.execScript(schema::operationLogStatements());
        OperationLog::write(m_store, oplog::kRestore, QString(), QFileInfo(file).fileName(),
                            QStringLiteral("备份时间 %1, 送货单 %2 张; 恢复前的数据另存为 %3")
                                .arg(info.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                .arg(info.notes)
                                .arg(QDir::toNativeSeparators(safety)));
        tx.commit();
    } catch (const DbError &e) {
        unlogged = QStringLiteral("\r操作日志没有记下这次恢复：%1").arg(e.message());
    }
    // Success is reported even when the log write failed; the appended line then gives the reason.
    dialogs.inform(QStringLiteral("数据已恢复，程序将重新打开。\r原来的数据另存为：%1")
                           .arg(QDir::toNativeSeparators(safety)) +
                       unlogged,
                   kRestoreCaption);
    // True tells the caller the database was replaced; the menu action then calls the restart
    // function.
    return true;
}

SafetyModule::SafetyModule(DataStore &store, MainData &data, std::function<void()> restart,
                           QObject *parent)
    : SubsystemModule(parent), m_store(store), m_data(data), m_restart(std::move(restart))
{
}

// Posts the two pending edits in order; if the first throws, the second is not posted and the
// calling command does not run.
bool SafetyModule::writePending()
{
    try {
        m_data.sele_qry->post();
        m_data.seledt_qry->post();
    } catch (const DbError &e) {
        Dialogs::instance().error(e.text());
        return false;
    }
    return true;
}

void SafetyModule::install(ModuleHost &host)
{
    QMenu *menu = host.systemMenu();
    m_backup = new QAction(kBackupCaption, this);
    m_backup->setObjectName(QStringLiteral("sjbf"));
    m_restore = new QAction(kRestoreCaption, this);
    m_restore->setObjectName(QStringLiteral("sjhf"));
    m_log = new QAction(QStringLiteral("操作日志"), this);
    m_log->setObjectName(QStringLiteral("czrz"));
    m_window = host.window();
    // After "产品资料", or at the end when the menu has no such entry.
    QAction *before = nullptr;
    const QList<QAction *> actions = menu->actions();
    // Every entry is scanned, so with two 产品资料 entries the last decides; a 产品资料 that is the last
    // entry leaves before null, and insertActions then appends.
    for (int i = 0; i < actions.size(); ++i)
        if (actions[i]->text() == QStringLiteral("产品资料") && i + 1 < actions.size())
            before = actions[i + 1];
    menu->insertActions(before, {m_backup, m_restore, m_log});
    connect(m_log, &QAction::triggered, this, &SafetyModule::showLog);
    connect(m_backup, &QAction::triggered, this, [this] {
        if (writePending())
            DataSafety(m_store).backUp();
    });
    connect(m_restore, &QAction::triggered, this, [this] {
        // Short-circuiting keeps the order: no restore without written edits, no restart unless
        // the database was replaced and a restart function was given.
        if (writePending() && DataSafety(m_store).restore() && m_restart)
            m_restart();
    });
}

void SafetyModule::showLog()
{
    // Permission is checked first, so a refused user causes no pending edits to be written.
    if (!permissions::check(Operation::OperationLog) || !writePending())
        return;
    OperationLogForm form(m_store, m_window);
    form.exec();
}

} // namespace zentavo
