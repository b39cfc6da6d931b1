/*
 * Builds the fixed-size help window for position adjustment. The notes text sits on the left and
 * names the database file to back up. Two diagrams rendered from SVG resources sit on the right,
 * above an OK button that accepts the dialog. The resources are registered before each render.
 */
#include "invoice/thintform.h"

#include "data/datastore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

// This stays outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initInvoiceResources() {
    Q_INIT_RESOURCE(invoice);
}

namespace zentavo {

namespace {

QLabel *drawing(const QString &resource, const QString &name) {
    initInvoiceResources();
    QSvgRenderer svg(resource);
    // Beside the notes: 210 px wide.
    const QSize size = svg.defaultSize().scaled(210, 1000, Qt::KeepAspectRatio);
    QPixmap pixmap(size);
    // A new QPixmap's content is undefined, so it is filled white before the SVG, which may leave
    // parts unpainted, is drawn on it.
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    svg.render(&p);
    p.end();
    auto *l = new QLabel;
    l->setObjectName(name);
    l->setPixmap(pixmap);
    l->setFrameShape(QFrame::Box);
    return l;
}

} // namespace

QString Thintform::notes() {
    QString text = QStringLiteral(
        "位置调整说明：单位为毫米(mm)\r\r  上/下: 是从票据上边界到每个打印内容的距离。\r"
        "  左/右: 是从票据左边界到每个打印内容的距离。\r  字体、大小：是每个打印内容的字体和大小。"
        "\r\r  上/下、左/右的参数增大，就是往下、往右移动。\r"
        "                    减少，就是往上、往左移动。\r\r"
        "  购货及应税劳务名称明细限定为8个记录。\r\r"
        "  打印方向：是票据内容打印方向，根据票据的放置方向来设\r"
        "            置，可以不用调整打印机的打印方向。\r\r"
        "  票据的大小必须设置,根据纸张实际大小设置。\r\r"
        "  如金额符号不能正常显示或打印，请咨询设置方法。\r     \r  修改参数后请保存设置。\r\r"
        "  资料备份，将目录下的 %1 文件备份到其它目录即可。\r\r"
        "  其它格式发票，可以随机调整参数进行打印，我们也可以按\r"
        "  你要求调整和修改。 欢迎咨询和联系！");
    // %1 becomes the database file name. The text is written with \r breaks, which are turned into
    // \n for the label.
    return text.arg(DataStore::databaseFileName()).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

Thintform::Thintform(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("hintform"));
    setWindowTitle(QStringLiteral("帮助"));
    // The size is fixed, so the label and diagrams never reflow.
    setFixedSize(614, 626);
    m_label = new QLabel(notes());
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setFont(QFont(QStringLiteral("新宋体"), 9));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *pictures = new QVBoxLayout;
    pictures->addWidget(
        drawing(QStringLiteral(":/invoice/hint_updown.svg"), QStringLiteral("Image1")));
    pictures->addWidget(
        drawing(QStringLiteral(":/invoice/hint_leftright.svg"), QStringLiteral("Image2")));
    pictures->addStretch(1);

    m_ok = new QPushButton(QStringLiteral("&T确定"));
    m_ok->setObjectName(QStringLiteral("BitBtn1"));
    m_ok->setAccessibleName(QStringLiteral("确定"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *h = new QHBoxLayout;
    h->addWidget(m_label, 1);
    h->addLayout(pictures);
    auto *v = new QVBoxLayout(this);
    v->addLayout(h, 1);
    v->addWidget(m_ok, 0, Qt::AlignHCenter);
}

} // namespace zentavo
