/*
 * Keeps editor widgets in step with one column of a data set's current row. Each bind overload
 * creates a FieldLink parented to the editor and wires the editor's edit signal to write, which
 * sets the value in the data set. It then calls refresh, which the data set's row signals call
 * again to redraw the editor. m_showing keeps the two directions from feeding each other.
 * PictureView shows image bytes scaled to its size.
 */
#include "widgets/boundeditors.h"

#include "data/dataset.h"
#include "widgets/columninput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace zentavo {

PictureView::PictureView(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setMinimumSize(16, 16);
    // Ignored policy, so the pixmap set in rescale does not decide the label's size.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void PictureView::setImageBytes(const QByteArray &bytes)
{
    m_image = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    rescale();
}

void PictureView::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    rescale();
}

void PictureView::rescale()
{
    if (m_image.isNull()) {
        clear();
        return;
    }
    // Always scaled from the kept image, not the shown pixmap, so growing the view loses no
    // detail.
    setPixmap(QPixmap::fromImage(
        m_image.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

FieldLink::FieldLink(QWidget *editor, DataSet &ds, const QString &column, PostOn post)
    : QObject(editor), m_editor(editor), m_ds(&ds), m_column(column), m_post(post)
{
    connect(&ds, &DataSet::currentRowChanged, this, &FieldLink::refresh);
    connect(&ds, &DataSet::rowsReset, this, &FieldLink::refresh);
    connect(&ds, &DataSet::rowChanged, this, [this](int row) {
        // Changes to other rows leave the editor alone.
        if (m_ds && row == m_ds->currentRow())
            refresh();
    });
    if (post == PostOn::Leave)
        editor->installEventFilter(this);
}

void FieldLink::write(const QVariant &value)
{
    if (m_showing || !m_ds || m_ds->currentRow() < 0)
        return;
    m_showing = true; // the row's change signal must not rewrite what is being typed
    m_ds->setValue(m_column, value);
    m_showing = false;
}

bool FieldLink::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && m_ds && m_ds->isEditing()) {
        try {
            m_ds->post();
        } catch (const DbError &e) {
            emit postFailed(e.text());
        }
    }
    // The base result is returned, so the focus-out still reaches the editor whether or not
    // posting failed.
    return QObject::eventFilter(watched, event);
}

void FieldLink::refresh()
{
    if (m_showing || !m_editor || !m_ds)
        return;
    // Set while the editor is filled, so the editor's own change signals (editTextChanged,
    // textChanged) make write return instead of writing the value back.
    m_showing = true;
    // Line edits, combo boxes and memos show the column's text, the check box shows a null value
    // as unchecked, and the picture gets the raw bytes.
    const QVariant v = m_ds->value(m_column);
    if (auto *e = qobject_cast<QLineEdit *>(m_editor))
        e->setText(m_ds->text(m_column));
    else if (auto *c = qobject_cast<QComboBox *>(m_editor))
        c->setCurrentText(m_ds->text(m_column));
    else if (auto *b = qobject_cast<QCheckBox *>(m_editor))
        b->setChecked(!v.isNull() && v.toBool());
    else if (auto *m = qobject_cast<QPlainTextEdit *>(m_editor))
        m->setPlainText(m_ds->text(m_column));
    else if (auto *p = qobject_cast<PictureView *>(m_editor))
        p->setImageBytes(v.toByteArray());
    m_showing = false;
}

FieldLink *FieldLink::bind(QLineEdit *edit, DataSet &ds, const QString &column, PostOn post)
{
    auto *l = new FieldLink(edit, ds, column, post);
    columninput::fit(edit, ds.tableName(), column);
    // textEdited fires only for the user's typing, not for the setText in refresh.
    connect(edit, &QLineEdit::textEdited, l, [l](const QString &t) { l->write(t); });
    l->refresh();
    return l;
}

FieldLink *FieldLink::bind(QComboBox *box, DataSet &ds, const QString &column, PostOn post)
{
    auto *l = new FieldLink(box, ds, column, post);
    columninput::fit(box, ds.tableName(), column);
    // Typing in an editable box writes as it goes; picking from the list writes through
    // textActivated.
    if (box->isEditable())
        connect(box, &QComboBox::editTextChanged, l, [l](const QString &t) { l->write(t); });
    connect(box, &QComboBox::textActivated, l, [l](const QString &t) { l->write(t); });
    l->refresh();
    return l;
}

FieldLink *FieldLink::bind(QCheckBox *box, DataSet &ds, const QString &column, PostOn post)
{
    auto *l = new FieldLink(box, ds, column, post);
    connect(box, &QCheckBox::clicked, l, [l](bool on) { l->write(on); });
    l->refresh();
    return l;
}

FieldLink *FieldLink::bind(QPlainTextEdit *memo, DataSet &ds, const QString &column, PostOn post)
{
    auto *l = new FieldLink(memo, ds, column, post);
    columninput::fit(memo, ds.tableName(), column);
    // textChanged also fires for the setPlainText in refresh, hence the extra check.
    connect(memo, &QPlainTextEdit::textChanged, l, [l, memo] {
        if (!l->m_showing)
            l->write(memo->toPlainText());
    });
    l->refresh();
    return l;
}

FieldLink *FieldLink::bind(PictureView *view, DataSet &ds, const QString &column)
{
    // Display only: nothing is ever written back and nothing is posted.
    auto *l = new FieldLink(view, ds, column, PostOn::Never);
    l->refresh();
    return l;
}

} // namespace zentavo
