/*
 * Builds the price-and-tax calculator dialog: two boxed directions, each with an input and a
 * result field, of which only the checked direction is used. compute() reads that direction's
 * input, parses it and writes the converted value into its result field through PriceWithoutTax or
 * PriceWithTax. Switching direction clears the other side's fields, so no stale result stays
 * visible.
 */
#include "settings/tjsform.h"

#include "core/dialogs.h"
#include "core/pricetax.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

namespace zentavo {

namespace {

// The object name identifies the box; the accessible name repeats the visible label.
QLineEdit *edit(const char *name, const QString &label) {
    auto *e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setAccessibleName(label);
    return e;
}

} // namespace

TjsForm::TjsForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("jsForm"));
    setWindowTitle(QStringLiteral("价税计算"));
    setModal(true);
    auto *v = new QVBoxLayout(this);

    m_dir1 = new QRadioButton(QStringLiteral("含税价(金额) --> 不含税价(金额)"));
    m_dir1->setObjectName(QStringLiteral("fx1"));
    m_dir2 = new QRadioButton(QStringLiteral("不含税价(金额) --> 含税价(金额)"));
    m_dir2->setObjectName(QStringLiteral("fx2"));
    m_in1 = edit("hsj1", QStringLiteral("含税价："));
    m_out1 = edit("bhsj1", QStringLiteral("不含税价："));
    m_in2 = edit("bhsj2", QStringLiteral("不含税价："));
    m_out2 = edit("hsj2", QStringLiteral("含税价："));

    // Builds one box per direction: the radio button above a two-row form of input and result.
    auto group = [v](QRadioButton *dir, QLineEdit *in, const QString &inLabel, QLineEdit *out,
                     const QString &outLabel) {
        auto *box = new QGroupBox;
        auto *g = new QVBoxLayout(box);
        g->addWidget(dir);
        auto *form = new QFormLayout;
        form->addRow(inLabel, in);
        form->addRow(outLabel, out);
        g->addLayout(form);
        v->addWidget(box);
    };
    group(m_dir1, m_in1, QStringLiteral("含税价："), m_out1, QStringLiteral("不含税价："));
    group(m_dir2, m_in2, QStringLiteral("不含税价："), m_out2, QStringLiteral("含税价："));
    // The two directions sit in separate boxes; one group keeps them exclusive.
    auto *directions = new QButtonGroup(this);
    directions->addButton(m_dir1);
    directions->addButton(m_dir2);
    // Checked before the toggled handlers are connected, so this clears nothing.
    m_dir1->setChecked(true);

    auto *hint = new QLabel(QStringLiteral("提示： 计算结果可以用鼠标复制粘贴"));
    hint->setObjectName(QStringLiteral("jshint"));
    v->addWidget(hint);
    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("&T 确定"));
    m_ok->setObjectName(QStringLiteral("qdbtn"));
    m_ok->setAccessibleName(QStringLiteral("T 确定"));
    m_close = new QPushButton(QStringLiteral("&X 关闭"));
    m_close->setObjectName(QStringLiteral("gbbtn"));
    m_close->setAccessibleName(QStringLiteral("X 关闭"));
    for (QPushButton *b : {m_ok, m_close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);

    // Choosing a direction clears the other direction's boxes.
    connect(m_dir1, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_in2->clear();
            m_out2->clear();
        }
    });
    connect(m_dir2, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_in1->clear();
            m_out1->clear();
        }
    });
    connect(m_ok, &QPushButton::clicked, this, &TjsForm::compute);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TjsForm::compute() {
    const bool first = m_dir1->isChecked();
    QLineEdit *in = first ? m_in1 : m_in2;
    QLineEdit *out = first ? m_out1 : m_out2;
    const QString text = in->text().trimmed();
    if (text.isEmpty()) {
        Dialogs::instance().warn(first ? QStringLiteral("请输入含税价")
                                       : QStringLiteral("请输入不含税价"));
        in->setFocus();
        return;
    }
    bool ok = false;
    const double x = text.toDouble(&ok);
    if (!ok || !std::isfinite(x)) {
        // The message quotes the text as typed, before trimming.
        Dialogs::instance().warn(QStringLiteral("“%1”不是有效的数值。").arg(in->text()));
        in->setFocus();
        in->selectAll();
        return;
    }
    // The result goes only into the checked direction's own result field.
    out->setText(GeneralDecimalText(first ? PriceWithoutTax(x) : PriceWithTax(x)));
}

void TjsForm::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Centres the dialog on the screen's available area after the base show, when its size is
    // known; without a screen it stays where it is. Focus then goes to the checked direction's
    // input.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    (m_dir1->isChecked() ? m_in1 : m_in2)->setFocus();
}

} // namespace zentavo
