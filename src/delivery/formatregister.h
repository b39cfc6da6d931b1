#pragma once
// The register of delivery-note print formats (table bbmc). A format's template is its name
// plus ".fr3" in the data folder; removing an entry leaves that file alone.

#include <QList>
#include <QString>

namespace zentavo {

class DataStore;

class FormatRegister {
public:
    struct Entry {
        qint64 id = 0; // 编号
        QString name;  // 报表名称
        QString printer; // 打印机: empty for the default printer
    };

    explicit FormatRegister(DataStore &store) : m_store(store) {}

    static QString templateFile(const QString &formatName)
    {
        return formatName + QStringLiteral(".fr3");
    }

    QList<Entry> entries() const;
    // Stored as typed: empty and repeated names are the user's to choose.
    void add(const QString &name);
    void remove(qint64 id);
    // The queue a format prints on directly (its first register entry's); empty for the
    // default printer.
    QString printerFor(const QString &formatName) const;
    void setPrinter(qint64 id, const QString &printer);

private:
    DataStore &m_store;
};

} // namespace zentavo
