#pragma once
// The studio's own company row of 销货单位: its identity, printed on delivery notes, and the
// options that steer numbering, the delivery list, issuing and printing.
//
// The table also receives seller units (imported for invoices), which carry only the four
// unit columns. The company row is the one row whose 本公司 column is 1: the column is set
// only when the company row is created (first-run setup, or the upgrade that introduced the
// column), imports never write it, and a unique partial index keeps a second row from
// claiming it. Sorting or importing seller rows therefore never changes which row is ours.

#include "core/documentnumbering.h"
#include "data/dataset.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace zentavo {

class CompanyProfile {
public:
    // Values of 月天格式, as the company window's radio group stores them.
    static QString monthlyMode() { return DocumentNumbering::monthlyMode(); }
    static QString dailyMode() { return DocumentNumbering::dailyMode(); }
    static QString customMode() { return DocumentNumbering::customMode(); }

    static QString tableName() { return QStringLiteral("销货单位"); }
    static QString markerColumn() { return QStringLiteral("本公司"); }
    // The company data set's text: the company row alone.
    static QString selectSql();

    static bool exists(DataStore &store);
    // 月天格式 as stored; without a company row, the mode a new row starts with (monthly).
    static QString storedNumberingMode(DataStore &store);
    // Whether the company row is there with its 中文名称 filled in.
    static bool identitySaved(DataStore &store);

    struct Identity {
        QString chineseName; // 中文名称
        QString englishName; // 英文名称
        QString shortName;   // 中文简称
        QString address;     // 公司地址
        QString phone;       // 公司电话
        QString fax;         // 公司传真
        QString web;         // 公司网址
        QString email;       // 公司邮箱
        QString mobile;      // 手机
        QString scope;       // 经营范围
    };
    // Creates the company row with the starting options (monthly numbering, the three
    // switches off, no standard page count). Returns false, changing nothing, when the
    // database already has a company row.
    static bool create(DataStore &store, const Identity &identity);

    // Opens a company data set of its own.
    explicit CompanyProfile(DataStore &store);
    // Works over a data set owned elsewhere (the main window's xhqry), whose text it sets to
    // selectSql(); an open data set is run again.
    explicit CompanyProfile(DataSet &rows);
    ~CompanyProfile();
    CompanyProfile(const CompanyProfile &) = delete;
    CompanyProfile &operator=(const CompanyProfile &) = delete;

    DataSet &dataSet() { return *m_rows; }
    const DataSet &dataSet() const { return *m_rows; }
    DataStore &store() const { return m_rows->store(); }

    bool hasRow() const { return !m_rows->isEmpty(); }
    // Runs the text again; a pending edit is dropped.
    void reopen();
    bool isEditing() const { return m_rows->isEditing(); }
    // Puts the company row into edit; without a company row, starts one (marked as ours).
    void beginEdit();
    // Writes the pending edit, if any.
    void save();
    // Sets a column of the company row, starting the edit as needed.
    void setValue(const QString &column, const QVariant &value);

    // Readers; they see an edit that is still pending.
    QString text(const QString &column) const { return m_rows->text(column); }
    // Without a company row, the mode a new row starts with (monthly).
    QString numberingMode() const;
    QString customPrefix() const { return text(QStringLiteral("自定格式")); }
    QString defaultFormat() const { return text(QStringLiteral("默认格式")); }
    bool deleteListAfterIssue() const { return flag(QStringLiteral("是否删除")); }
    bool productsByCustomer() const { return flag(QStringLiteral("是否按客户选择")); }
    bool appendNewProducts() const { return flag(QStringLiteral("是否自动追加")); }
    // 标准P数; 0 when it is empty.
    int standardPages() const;
    QByteArray logo() const;
    QString chineseName() const { return text(QStringLiteral("中文名称")); }
    QString englishName() const { return text(QStringLiteral("英文名称")); }
    QString shortName() const { return text(QStringLiteral("中文简称")); }
    QString address() const { return text(QStringLiteral("公司地址")); }
    QString phone() const { return text(QStringLiteral("公司电话")); }
    QString fax() const { return text(QStringLiteral("公司传真")); }
    QString mobile() const { return text(QStringLiteral("手机")); }

    void setLogo(const QByteArray &imageBytes);
    void clearLogo();

private:
    bool flag(const QString &column) const;
    // Each write of the company row goes into the operations log.
    static void logChanges(DataSet &rows);

    std::unique_ptr<DataSet> m_owned;
    DataSet *m_rows = nullptr;
};

} // namespace zentavo
