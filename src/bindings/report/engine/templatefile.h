#pragma once
// Reads and writes report templates as JSON text (format "zentavo-report", see
// templates/README.md). Content this version does not know is refused, never guessed at.

#include "bindings/report/engine/reporttemplate.h"

#include <QByteArray>
#include <QString>

namespace zentavo {

class TemplateFile {
public:
    static constexpr int kVersion = 1;

    enum class Status { Ok, Missing, Malformed, Newer, Unknown, IoError };

    struct Result {
        Status status = Status::Ok;
        QString detail; // what was refused, for the message
        bool ok() const { return status == Status::Ok; }
    };

    static QByteArray toJson(const ReportTemplate &tpl);
    static Result fromJson(const QByteArray &json, ReportTemplate *tpl);

    // A missing file gives Status::Missing and an empty template.
    static Result load(const QString &path, ReportTemplate *tpl);
    static Result save(const QString &path, const ReportTemplate &tpl);

    // The message the user sees for a refused or unreadable file.
    static QString message(const Result &result, const QString &fileName);
};

} // namespace zentavo
