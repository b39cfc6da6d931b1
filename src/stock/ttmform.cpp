/*
 * Shows a modal window that asks how many barcode labels to print, then runs the report template
 * sptm.fr3 from the data folder, either as a preview with that count or in the designer. Both
 * paths build a fresh ReportEngine and load the template. When a product list was given, they bind
 * a cursor over it under the name "tmbdst". Printing first checks the typed count and then hands
 * it to BarcodeLabels::hideUnused before previewing.
 */
#include "stock/ttmform.h"

#include "bindings/report/datasetcursor.h"
#include "bindings/report/reportengine.h"
#include "core/dialogs.h"
#include "data/dataset.h"
#include "stock/barcodelabels.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace zentavo {

namespace {
const QString kTemplate = QStringLiteral("sptm.fr3");
} // namespace

TtmForm::TtmForm(const QString &dataFolder, DataSet *products, QWidget *parent)
    : QDialog(parent), m_folder(dataFolder), m_products(products) {
    setObjectName(QStringLiteral("tmForm"));
    setWindowTitle(QStringLiteral("打印条码"));
    setModal(true);
    auto *v = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("打印条码数量："));
    m_count = new QLineEdit;
    m_count->setObjectName(QStringLiteral("tmsl"));
    m_count->setAccessibleName(QStringLiteral("打印条码数量："));
    // Nine characters at most; BarcodeLabels::parseCount decides, when printing, whether the text
    // is a usable count.
    m_count->setMaxLength(9);
    label->setBuddy(m_count);
    row->addWidget(label);
    row->addWidget(m_count, 1);
    v->addLayout(row);
    auto *hint = new QLabel(QStringLiteral("   先选择要打印的商品，每页最多打印 60 个条码,\r\r "
                                           "根据需要输入 1~60 数字打印条码。\r\r   ")
                                .replace(u'\r', u'\n'));
    hint->setObjectName(QStringLiteral("tmhint"));
    hint->setStyleSheet(QStringLiteral("color: red;"));
    v->addWidget(hint);
    auto *buttons = new QHBoxLayout;
    for (const auto &[caption, name] :
         {QPair<QString, QString>{QStringLiteral("打印条码&P"), QStringLiteral("tmdy")},
          {QStringLiteral("条码设置&S"), QStringLiteral("tmsz")},
          {QStringLiteral("关闭 Esc"), QStringLiteral("tmgb")}}) {
        auto *b = new QPushButton(caption);
        b->setObjectName(name);
        b->setAccessibleName(QString(caption).remove(u'&'));
        // Not auto-default, so pressing Enter in the count field presses none of the three
        // buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        m_buttons << b;
    }
    v->addLayout(buttons);
    // These connections rely on the order the loop filled m_buttons in: print, settings, close.
    connect(m_buttons[0], &QPushButton::clicked, this, &TtmForm::printLabels);
    connect(m_buttons[1], &QPushButton::clicked, this, &TtmForm::designLabels);
    connect(m_buttons[2], &QPushButton::clicked, this, &QDialog::reject);
}

QPushButton *TtmForm::button(const QString &caption) const {
    // Compared with the full caption, "&" included, as the buttons were created; an unknown
    // caption gives nullptr.
    for (QPushButton *b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TtmForm::printLabels() {
    if (m_count->text().isEmpty()) {
        Dialogs::instance().warn(QStringLiteral("请先输入打印条码数量!"));
        m_count->setFocus();
        return;
    }
    const std::optional<int> count = BarcodeLabels::parseCount(m_count->text());
    // A non-empty text that parseCount rejects is selected after the warning, so the next
    // keystroke replaces it.
    if (!count) {
        Dialogs::instance().warn(
            QStringLiteral("“%1”不是有效的整数,请输入 1~60 的数字。").arg(m_count->text()));
        m_count->setFocus();
        m_count->selectAll();
        return;
    }
    ReportEngine engine(m_folder);
    engine.Load(kTemplate);
    // Declared here so the cursor over the product list lasts until Preview returns; with no
    // product list, nothing is bound.
    std::unique_ptr<DataSetCursor> cursor;
    if (m_products) {
        cursor = std::make_unique<DataSetCursor>(*m_products);
        engine.BindDataset(QStringLiteral("tmbdst"), cursor.get());
    }
    BarcodeLabels::hideUnused(engine, *count);
    engine.Preview(this);
}

void TtmForm::designLabels() {
    ReportEngine engine(m_folder);
    engine.Load(kTemplate);
    std::unique_ptr<DataSetCursor> cursor;
    if (m_products) {
        cursor = std::make_unique<DataSetCursor>(*m_products);
        engine.BindDataset(QStringLiteral("tmbdst"), cursor.get());
    }
    engine.Design(this);
}

void TtmForm::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Centres the window on the available area of its screen each time it is shown.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    m_count->setFocus();
}

} // namespace zentavo
