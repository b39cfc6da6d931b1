/*
 * Reads and edits the own-company row of 销货单位, the row with 本公司=1. The static helpers query the
 * store directly, and create inserts that row only when none exists. An instance either owns a
 * DataSet built on selectSql or uses a supplied one, switching its SQL to selectSql; either way
 * OperationLog watches its changes. Writes go through setValue, which calls beginEdit first, and
 * save posts them.
 */
#include "settings/companyprofile.h"

#include "core/operationlog.h"

namespace zentavo {

QString CompanyProfile::selectSql() {
    return QStringLiteral("select * from 销货单位 where 本公司=1");
}

bool CompanyProfile::exists(DataStore &store) {
    return store.scalar(QStringLiteral("select count(*) from 销货单位 where 本公司=1")).toInt() > 0;
}

QString CompanyProfile::storedNumberingMode(DataStore &store) {
    return DocumentNumbering::storedMode(store);
}

bool CompanyProfile::identitySaved(DataStore &store) {
    // coalesce makes a null 中文名称 count as empty, so a row only counts as saved once it has a name.
    return store.scalar(QStringLiteral("select count(*) from 销货单位 where 本公司=1 and "
                                       "coalesce(中文名称,'')<>''"))
               .toInt() > 0;
}

QString CompanyProfile::numberingMode() const {
    // When there is no row, the monthly mode is assumed.
    return hasRow() ? text(QStringLiteral("月天格式")) : monthlyMode();
}

bool CompanyProfile::create(DataStore &store, const Identity &id) {
    Transaction tx(store, true);
    // When the row already exists, nothing is inserted and false is returned before commit.
    if (exists(store))
        return false;
    // All texts are stored trimmed; the row gets the monthly numbering mode, 本公司=1 and 0 for the
    // three flags.
    store.exec(QStringLiteral(
                   "insert into 销货单位(中文名称,英文名称,中文简称,公司地址,公司电话,公司传真,"
                   "公司网址,公司邮箱,手机,经营范围,月天格式,是否删除,是否按客户选择,"
                   "是否自动追加,本公司) values(:zwmc,:ywmc,:zwjc,:gsdz,:gsdh,:gscz,:gswz,:gsyx,"
                   ":sj,:jyfw,:ytgs,0,0,0,1)"),
               {{QStringLiteral("zwmc"), id.chineseName.trimmed()},
                {QStringLiteral("ywmc"), id.englishName.trimmed()},
                {QStringLiteral("zwjc"), id.shortName.trimmed()},
                {QStringLiteral("gsdz"), id.address.trimmed()},
                {QStringLiteral("gsdh"), id.phone.trimmed()},
                {QStringLiteral("gscz"), id.fax.trimmed()},
                {QStringLiteral("gswz"), id.web.trimmed()},
                {QStringLiteral("gsyx"), id.email.trimmed()},
                {QStringLiteral("sj"), id.mobile.trimmed()},
                {QStringLiteral("jyfw"), id.scope.trimmed()},
                {QStringLiteral("ytgs"), monthlyMode()}});
    // With name "A" and short name "B" the log text is "新增 中文名称=A, 中文简称=B"; an empty short name
    // leaves off the second part.
    OperationLog::write(store, oplog::kCompany, QStringLiteral("销货单位"), id.chineseName.trimmed(),
                        QStringLiteral("新增 中文名称=%1").arg(id.chineseName.trimmed()) +
                            (id.shortName.trimmed().isEmpty()
                                 ? QString()
                                 : QStringLiteral(", 中文简称=%1").arg(id.shortName.trimmed())));
    tx.commit();
    return true;
}

CompanyProfile::CompanyProfile(DataStore &store)
    : m_owned(std::make_unique<DataSet>(store, selectSql())), m_rows(m_owned.get()) {
    // The watch is attached before the first open.
    logChanges(*m_rows);
    m_rows->open();
}

void CompanyProfile::logChanges(DataSet &rows) {
    OperationLog::watch(rows, oplog::kCompany, QStringLiteral("中文名称"), {},
                        {QStringLiteral("公司图标")});
}

// The supplied set is not owned. Its SQL is replaced only when it differs, and it is reopened only
// if it was open before.
CompanyProfile::CompanyProfile(DataSet &rows) : m_rows(&rows) {
    logChanges(rows);
    if (m_rows->sql() == selectSql())
        return;
    const bool wasOpen = m_rows->isOpen();
    m_rows->close();
    m_rows->setSql(selectSql());
    if (wasOpen)
        m_rows->open();
}

CompanyProfile::~CompanyProfile() = default;

void CompanyProfile::reopen() {
    m_rows->reopen();
}

void CompanyProfile::beginEdit() {
    // A second call while editing does nothing, so pending changes are kept.
    if (m_rows->isEditing())
        return;
    if (!m_rows->isOpen())
        m_rows->open();
    // An empty set gets a new row with the same defaults that create stores: marker 1, monthly
    // mode and the three flags at 0.
    if (m_rows->isEmpty()) {
        m_rows->append();
        m_rows->setValue(markerColumn(), 1);
        m_rows->setValue(QStringLiteral("月天格式"), monthlyMode());
        for (const char *c : {"是否删除", "是否按客户选择", "是否自动追加"})
            m_rows->setValue(QString::fromUtf8(c), 0);
        return;
    }
    m_rows->edit();
}

void CompanyProfile::save() {
    m_rows->post();
}

void CompanyProfile::setValue(const QString &column, const QVariant &value) {
    beginEdit();
    m_rows->setValue(column, value);
}

int CompanyProfile::standardPages() const {
    // A null value gives 0; otherwise the number is truncated, so 12.7 gives 12.
    return m_rows->isNull(QStringLiteral("标准P数"))
               ? 0
               : int(m_rows->number(QStringLiteral("标准P数")));
}

QByteArray CompanyProfile::logo() const {
    return m_rows->value(QStringLiteral("公司图标")).toByteArray();
}

void CompanyProfile::setLogo(const QByteArray &imageBytes) {
    setValue(QStringLiteral("公司图标"), imageBytes);
}

void CompanyProfile::clearLogo() {
    setValue(QStringLiteral("公司图标"), QVariant());
}

bool CompanyProfile::flag(const QString &column) const {
    // Any nonzero value counts as set.
    return m_rows->number(column) != 0;
}

} // namespace zentavo
