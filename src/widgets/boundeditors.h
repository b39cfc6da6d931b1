#pragma once
// Editors bound to a column of a data set's current row. They show the row's value whenever the
// row moves or changes, put the row into editing on the first keystroke, and post where the
// window asks for it (on leaving the editor, or never: the window saves). An editor takes no
// more characters than its column holds, with the input method as the column wants it.

#include <QLabel>
#include <QObject>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace zentavo {

class DataSet;

enum class PostOn { Never, Leave };

// A picture shown scaled to fit, keeping its proportions.
class PictureView : public QLabel {
    Q_OBJECT
public:
    explicit PictureView(QWidget *parent = nullptr);
    // Image file bytes (PNG, JPEG, BMP); empty or unreadable bytes clear the view.
    void setImageBytes(const QByteArray &bytes);
    QImage image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void rescale();
    QImage m_image;
};

class FieldLink : public QObject {
    Q_OBJECT
public:
    // The link lives as long as the editor.
    static FieldLink *bind(QLineEdit *edit, DataSet &ds, const QString &column,
                           PostOn post = PostOn::Never);
    static FieldLink *bind(QComboBox *box, DataSet &ds, const QString &column,
                           PostOn post = PostOn::Never);
    static FieldLink *bind(QCheckBox *box, DataSet &ds, const QString &column,
                           PostOn post = PostOn::Never);
    static FieldLink *bind(QPlainTextEdit *memo, DataSet &ds, const QString &column,
                           PostOn post = PostOn::Never);
    static FieldLink *bind(PictureView *view, DataSet &ds, const QString &column);

    // Shows the current row's value again.
    void refresh();

signals:
    // A database error while posting on leave; the edit stays pending.
    void postFailed(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FieldLink(QWidget *editor, DataSet &ds, const QString &column, PostOn post);
    void write(const QVariant &value);

    QPointer<QWidget> m_editor;
    QPointer<DataSet> m_ds;
    QString m_column;
    PostOn m_post;
    bool m_showing = false;
};

} // namespace zentavo
