/*
 * Builds two small dialogs: an information window with a single accept button, and a notice whose
 * check box is bound to the "提示" field of the user data set's current row. In the notice, the box
 * and the field stay in step in both directions. Toggling the box writes the field, and each
 * showing reads the field back into the box with signals blocked so the read is not echoed as a
 * write. Its button saves the data set and closes the window only when guarded reports that the
 * save went through.
 */
#include "app/taboutform.h"

#include "core/errorboundary.h"
#include "core/dialogs.h"
#include "data/dataset.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentavo {

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAboutForm"));
    setWindowTitle(QStringLiteral("关于"));
    auto *name = new QLabel(QStringLiteral("<h2>Zentavo影像制作管理软件 V1.3 专业版</h2>"));
    auto *text = new QLabel(QStringLiteral(
        "为影楼、数码冲印店和影像制作公司设计的送货单管理软件：<br>"
        "客户分级管理、制作产品资料、客户送货清单(出片费、制作费、加P费、设计费自动计算)、<br>"
        "送货单自动编号、自定义格式打印、送货单记录查询与状态跟踪、统计报表。<br><br>"
        "技术支持：support@zentavo.example"));
    text->setTextFormat(Qt::RichText);
    auto *ok = new QPushButton(QStringLiteral("确定 &T"));
    ok->setObjectName(QStringLiteral("okbtn"));
    ok->setAccessibleName(QStringLiteral("确定 T"));
    // The only button accepts the dialog. Closing the window from its frame rejects it, as with
    // any QDialog.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *v = new QVBoxLayout(this);
    v->addWidget(name);
    v->addWidget(text);
    v->addWidget(ok, 0, Qt::AlignRight);
}

TtsForm::TtsForm(DataSet &users, QWidget *parent) : QDialog(parent), m_users(users)
{
    setObjectName(QStringLiteral("TtsForm"));
    setWindowTitle(QStringLiteral("说明"));
    auto *label = new QLabel(QStringLiteral("欢迎使用Zentavo影像制作管理软件。"));
    label->setStyleSheet(QStringLiteral("color: red;"));
    m_box = new QCheckBox(QStringLiteral("下次不再提示"));
    m_box->setObjectName(QStringLiteral("tsbox"));
    m_box->setAccessibleName(QStringLiteral("下次不再提示"));
    auto *ok = new QPushButton(QStringLiteral("&T确定"));
    ok->setObjectName(QStringLiteral("okbtn"));
    ok->setAccessibleName(QStringLiteral("T确定"));
    connect(m_box, &QCheckBox::toggled, this, [this](bool on) {
        // With no current row (currentRow() is -1), toggling changes only the box and nothing is
        // stored.
        if (m_users.currentRow() >= 0)
            m_users.setValue(QStringLiteral("提示"), on);
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // When guarded reports a failed save, the lambda returns early and the dialog stays open,
        // so the user's choice is not lost.
        if (!guarded([&] {
            m_users.save();
        }))
            return;
        accept();
    });
    auto *v = new QVBoxLayout(this);
    v->addWidget(label);
    v->addWidget(m_box);
    v->addWidget(ok, 0, Qt::AlignRight);
}

void TtsForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Blocking signals keeps setChecked from emitting toggled, which would write the value just
    // read back into the row.
    QSignalBlocker b(m_box);
    m_box->setChecked(m_users.value(QStringLiteral("提示")).toBool());
}

} // namespace zentavo
