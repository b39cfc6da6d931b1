/*
 * Desktop actions of the main window: opening the shipped help page, starting a calculator found
 * on the system and restarting the program, telling the user through Dialogs::instance() when help
 * or a calculator cannot be found or opened.
 */
#include "buildpaths.h"
#include "app/desktop.h"

#include "core/dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace zentavo::desktop {

namespace {
const QString kHelpName = QStringLiteral("Zentavo送货单打印帮助.html");
}

QString helpDocument()
{
    // Searched in this order, the first existing one winning: under help beside the executable,
    // beside it directly, under ../share/zentavo/help, then the source tree's help folder.
    const QStringList places = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/") + kHelpName),
        QDir(QCoreApplication::applicationDirPath()).filePath(kHelpName),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/zentavo/help/") + kHelpName),
        QStringLiteral(ZENTAVO_SOURCE_DIR "/help/") + kHelpName,
    };
    for (const QString &p : places)
        if (QFileInfo::exists(p))
            return QFileInfo(p).absoluteFilePath();
    return {};
}

void openHelp()
{
    const QString doc = helpDocument();
    if (doc.isEmpty()) {
        Dialogs::instance().warn(QStringLiteral("找不到帮助文件“%1”!").arg(kHelpName));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(doc)))
        Dialogs::instance().warn(QStringLiteral("无法打开帮助文件,\r请安装网页浏览器后再试!"));
}

QString findCalculator()
{
    // The first of these names found on the executable search path is started, in the listed
    // order.
    for (const char *name : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "xcalc"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!p.isEmpty())
            return p;
    }
    return {};
}

void startCalculator()
{
    const QString calc = findCalculator();
    if (calc.isEmpty() || !QProcess::startDetached(calc, {})) {
        Dialogs::instance().warn(QStringLiteral("没有找到计算器程序!\r请先安装计算器(如 gnome-calculator)。"));
    }
}

void restartProgram()
{
    // All arguments but the program's own name carry over; the detached process outlives this one.
    QProcess::startDetached(QCoreApplication::applicationFilePath(),
                            QCoreApplication::arguments().mid(1));
    QCoreApplication::quit();
}

} // namespace zentavo::desktop
