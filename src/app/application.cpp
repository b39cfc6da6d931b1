#include "app/application.h"

#include "app/guardedapplication.h"
#include "app/qtdialogs.h"
#include "app/tform1.h"
#include "data/backup.h"
#include "data/datastore.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QFontDatabase>
#include <QScreen>
#include <memory>
#include <QTranslator>

namespace zentavo {

void installFontSubstitutes()
{
    // The windows name the usual Chinese fonts; they map to the CJK fonts installed here.
    const QStringList sans = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")};
    const QStringList serif = {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")};
    for (const char *f : {"新宋体", "宋体", "NSimSun", "SimSun"})
        QFont::insertSubstitutions(QString::fromUtf8(f), serif);
    for (const char *f : {"黑体", "SimHei", "微软雅黑", "Microsoft YaHei"})
        QFont::insertSubstitutions(QString::fromUtf8(f), sans);
}

int runApplication(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zentavo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zentavo影像制作管理软件 V1.3  专业版"));

    // Dates, numbers and the standard dialogs read as the users expect them.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    QtDialogs dialogs;
    Dialogs::install(&dialogs);

    installFontSubstitutes();
    // While another workstation holds the database's write lock.
    DataStore::setBusyIndicator([](bool waiting) {
        if (waiting)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });

    std::unique_ptr<DataStore> store;
    const QString folder = DataStore::dataFolder();
    try {
        DataStore::installTemplates(folder);
        store = std::make_unique<DataStore>(folder);
    } catch (const DbError &e) {
        dialogs.error(QStringLiteral("无法打开数据库 %1:\r%2").arg(QDir(folder).filePath(DataStore::databaseFileName()), e.message()));
        Dialogs::install(nullptr);
        return 1;
    }
    DataStore::setMain(store.get());
    // Once a day a copy of the database goes into the data folder's backup folder, on a
    // thread of its own so that the window does not wait for it.
    backup::DailyCopy daily(store->path(), QDir(folder).filePath(QStringLiteral("backup")));

    int rc = 0;
    {
        TForm1 w(*store);
        w.resize(w.screen()->availableSize()); // where no window manager maximizes
        w.showMaximized();
        rc = QApplication::exec();
    }
    DataStore::setMain(nullptr);
    Dialogs::install(nullptr);
    return rc;
}

} // namespace zentavo
