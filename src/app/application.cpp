#include "app/application.h"

#include "app/qtdialogs.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QTranslator>

namespace zentavo {

int runApplication(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zentavo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zentavo影像制作管理软件 V1.3  专业版"));

    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    QtDialogs dialogs;
    Dialogs::install(&dialogs);

    QMainWindow w;
    w.setWindowTitle(QApplication::applicationDisplayName());
    w.showMaximized();
    int rc = QApplication::exec();
    Dialogs::install(nullptr);
    return rc;
}

} // namespace zentavo
