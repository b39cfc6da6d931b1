#include "app/application.h"

#include "buildpaths.h"

#include "app/guardedapplication.h"
#include "app/qtdialogs.h"
#include "app/tdbconnform.h"
#include "app/tform1.h"
#include "data/backup.h"
#include "core/fontfaces.h"
#include "widgets/framecache.h"
#include "data/datastore.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QFontDatabase>
#include <QScreen>
#include <memory>
#include <QTranslator>
#include <cstdio>
#include <cstring>

namespace zentavo {

void installFontSubstitutes()
{
    // The windows name the usual Chinese fonts; they map to the CJK fonts installed here, each
    // with the other face behind it for characters the first lacks.
    for (const QString &name : fontfaces::names()) {
        const QString face = fontfaces::installed(name);
        QFont::insertSubstitutions(name, {face, face == fontfaces::song() ? fontfaces::hei()
                                                                          : fontfaces::song()});
    }
    // Message boxes, the status bar and every window without a font of its own take the main
    // window's face (新宋体, 15 px) instead of the platform's sans.
    QFont font(fontfaces::installed(QStringLiteral("新宋体")));
    font.setPixelSize(15);
    QApplication::setFont(font);
}

QString applicationTitle() { return QStringLiteral("Zentavo影像制作管理软件 V1.3  专业版"); }

void setUpApplicationIdentity()
{
    QApplication::setApplicationName(QStringLiteral("Zentavo"));
    // No display name: X11 and Wayland would append it to every window's caption. The task
    // bar finds the title through the desktop entry and the main window's icon text instead.
    QGuiApplication::setDesktopFileName(QStringLiteral("zentavo"));
}

int runApplication(int argc, char *argv[])
{
    // Answered before any window exists, so that it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zentavo %s\n", ZENTAVO_VERSION);
            return 0;
        }
    }
    GuardedApplication app(argc, argv);
    setUpApplicationIdentity();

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
    FrameCacheStyle::install();
    // While another workstation holds the database's write lock.
    DataStore::setBusyIndicator([](bool waiting) {
        if (waiting)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });

    std::unique_ptr<DataStore> store;
    const QString folder = DataStore::dataFolder();
    for (;;) {
        try {
            DataStore::installTemplates(folder);
            store = std::make_unique<DataStore>(folder);
            break;
        } catch (const DbError &e) {
            bool server = true; // unreadable connection settings can be fixed in the window too
            try {
                server = DataStore::connectionFor(folder).engine == DbEngine::Server;
            } catch (const DbError &) {
            }
            if (!server) {
                dialogs.error(QStringLiteral("无法打开数据库 %1:\r%2").arg(QDir(folder).filePath(DataStore::databaseFileName()), e.message()));
                Dialogs::install(nullptr);
                return 1;
            }
            // A server that cannot be reached: the user may correct the connection and retry.
            if (!dialogs.ask(e.message() + QStringLiteral("\r\r是否修改数据库连接设置？"),
                             QStringLiteral("错误提示"))) {
                Dialogs::install(nullptr);
                return 1;
            }
            TDbConnForm connection(folder, e.message());
            if (connection.exec() != QDialog::Accepted) {
                Dialogs::install(nullptr);
                return 1;
            }
        }
    }
    DataStore::setMain(store.get());
    // Once a day a copy of the database file goes into the data folder's backup folder, on a
    // thread of its own so that the window does not wait for it. (A server keeps its own.)
    std::unique_ptr<backup::DailyCopy> daily;
    if (!store->isServer())
        daily = std::make_unique<backup::DailyCopy>(store->path(), QDir(folder).filePath(QStringLiteral("backup")));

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
