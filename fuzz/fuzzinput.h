#pragma once
// What the fuzz drivers share: the input written to a file the readers open by name, and a
// Qt application for the code that measures text.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace zentavo::fuzz {

// The input as a file named fileName in a folder of this process (in memory where possible).
inline QString inputFile(const QString &fileName, const uint8_t *data, size_t size)
{
    static QTemporaryDir dir(QDir(QFileInfo::exists(QStringLiteral("/dev/shm"))
                                      ? QStringLiteral("/dev/shm")
                                      : QDir::tempPath())
                                 .filePath(QStringLiteral("zentavo-fuzz-XXXXXX")));
    const QString path = dir.filePath(fileName);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the fuzz input to %s", qPrintable(path));
    f.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Fonts and text layout need a GUI application; the offscreen platform needs no display.
inline void startGuiApplication()
{
    static int argc = 1;
    static char name[] = "zentavo-fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

} // namespace zentavo::fuzz
