#pragma once
// "数据备份", "数据恢复" and "操作日志": a manager copies the running database (with the report templates)
// into a folder of his choice, or puts such a copy back; the program then opens it anew.

#include "widgets/modulehost.h"

#include <QDateTime>
#include <functional>

class QAction;

namespace zentavo {

class DataStore;
class MainData;

class DataSafety {
public:
    explicit DataSafety(DataStore &store) : m_store(store) {}

    // The folder a backup goes into inside `parent`, named with the time it was taken.
    static QString backupFolderName(const QDateTime &when);
    // The daily copies and the safety copies made before a restore live here.
    QString copiesFolder() const;

    // "数据备份": permission, folder dialog, copy, check, message. Returns the copy's folder,
    // or an empty string when nothing was copied.
    // What the backup and restore entries say on a database server: the server's own tools.
    static QString serverBackupText();
    QString backUp(const QDateTime &now = QDateTime::currentDateTime());
    // "数据恢复": permission, file dialog, the copy's date and note count in a Yes/No question,
    // a safety copy of the current database, the restore. True when the database was replaced:
    // the caller must open it anew (the program restarts).
    bool restore(const QDateTime &now = QDateTime::currentDateTime());

private:
    DataStore &m_store;
};

// Places the three commands in the system menu, after "产品资料".
class SafetyModule : public SubsystemModule {
    Q_OBJECT
public:
    // `restart` ends the program and starts it again on the restored database; pending edits
    // of the main window are written before anything is copied.
    SafetyModule(DataStore &store, MainData &data, std::function<void()> restart,
                 QObject *parent = nullptr);
    void install(ModuleHost &host) override;

    QAction *backupAction() const { return m_backup; }
    QAction *restoreAction() const { return m_restore; }
    QAction *logAction() const { return m_log; }
    // "操作日志" for a manager; refused with the usual message otherwise. The window is modal.
    void showLog();

private:
    bool writePending();

    DataStore &m_store;
    MainData &m_data;
    std::function<void()> m_restart;
    QAction *m_backup = nullptr;
    QAction *m_restore = nullptr;
    QAction *m_log = nullptr;
    QWidget *m_window = nullptr;
};

} // namespace zentavo
