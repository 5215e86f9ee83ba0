#include "ModalFileDialog.h"

#include "ModalDialog.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

#include <limits>

namespace {

// Qt's own dialog looks every name typed into its name field up in the folder's list and
// selects it, on every change of the field, and each selection checks every name again:
// thousands of pasted names kept the client busy for minutes. A choice of several files takes
// the names as typed, however many (the field would cut them at 32767 characters); accepting
// still checks that each exists. A native dialog has no such field.
void takeTypedNamesAsTheyAre(QFileDialog *dialog)
{
    auto *names = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!names)
        return;
    names->setMaxLength(std::numeric_limits<int>::max());
    if (dialog->metaObject()->indexOfSlot("_q_autoCompleteFileName(QString)") >= 0)
        QObject::disconnect(names, SIGNAL(textChanged(QString)), dialog, SLOT(_q_autoCompleteFileName(QString)));
}

// Qt sizes the detail view's size and date columns for English texts; Chinese dates
// ("2026/12/13 下午8:21") and sizes come out cut. They get the room their longest texts
// need, or keep a wider width the user gave them (Qt keeps it in its settings).
void widenColumns(QFileDialog *dialog)
{
    QHeaderView *header = dialog->findChild<QHeaderView *>();
    if (!header || header->count() < 4)
        return;
    const QFontMetrics metrics(dialog->font());
    const int margins = 4 * (dialog->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    const QLocale locale = QLocale::system();
    const QString size = locale.formattedDataSize(999 * 1024 + 1000);
    const QString date = locale.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    const int sizeColumn = 1;
    const int dateColumn = 3;
    for (const auto &column : {qMakePair(sizeColumn, size), qMakePair(dateColumn, date)}) {
        const int needed = metrics.horizontalAdvance(column.second) + margins;
        if (header->sectionSize(column.first) < needed)
            header->resizeSection(column.first, needed);
    }
}

// The extension a filter of one kind of file names with one pattern ("ZIP Files (*.zip)" or
// "*.zip": "zip"); empty for none, several or a pattern of more than an extension.
QString singleExtension(const QString &filter)
{
    static const QRegularExpression named(QStringLiteral("^[^;]*\\(([^()]*)\\)\\s*$"));
    static const QRegularExpression extension(QStringLiteral("^\\*\\.([^*?\\[\\]./\\\\ ]+)$"));
    const QRegularExpressionMatch kind = named.match(filter);
    const QString patterns = (kind.hasMatch() ? kind.captured(1) : filter).trimmed();
    return extension.match(patterns).captured(1);
}

// The name typed into a save dialog's name field with extension where the user gave it none of
// its own: a name without a dot, one ending in dots ("r." is "r.zip", not "r..zip"; "r.zip." is
// "r.zip"), or one whose last dot is followed by no letter ("backup2026.12.16", a date) gets it.
// An extension of letters and digits is the user's ("r.txt", "r.7z"), and so is a name of dots
// only.
QString withExtension(const QString &typed, const QString &extension)
{
    static const QRegularExpression ownExtension(QStringLiteral("\\.[A-Za-z0-9]*[A-Za-z][A-Za-z0-9]*$"));
    const int nameStart = typed.lastIndexOf(QLatin1Char('/')) + 1;
    const QString name = typed.mid(nameStart);
    QString stem = name;
    while (stem.endsWith(QLatin1Char('.')))
        stem.chop(1);
    if (stem.isEmpty() || (stem == name && ownExtension.match(name).hasMatch()))
        return typed;
    if (stem.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
        return typed.left(nameStart) + stem;
    return typed.left(nameStart) + stem + QLatin1Char('.') + extension;
}

// A save dialog that gives a typed name its filter's one extension. Qt's default suffix goes only
// to a name without any dot, in its folder part neither, and Qt adds it after testing the name
// for a folder in the process's working folder, not in the dialog's: a folder of the dialog's
// typed would be taken for a file. Here the name field gets the extension as the dialog is
// accepted, before Qt reads it, so that the question before replacing a file and the answer
// both name the file with it; a folder typed is opened, as Qt's own dialog opens it.
class SaveDialog : public QFileDialog
{
public:
    // extension: the one a name typed without its own gets; none for a name taken as typed.
    SaveDialog(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
               const QString &extension)
        : QFileDialog(parent, caption, folder, filter)
        , m_extension(extension)
    {
        // A native dialog (a desktop's platform theme) has no name field: it gets Qt's suffix.
        setDefaultSuffix(m_extension);
    }

    void setVisible(bool visible) override
    {
        QFileDialog::setVisible(visible);
        // Qt's own dialog shows (not a native one, which Qt shows in its place): the extension
        // is added on accepting alone.
        if (visible && !testAttribute(Qt::WA_DontShowOnScreen))
            setDefaultSuffix(QString());
    }

    void accept() override
    {
        auto *field = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // What Qt makes of the field (relative to the dialog's folder, "~" expanded): a folder is
        // opened, and several quoted names are left to Qt.
        keepSelectionInFolder();
        const QString chosen = selectedFiles().value(0);
        if (!m_extension.isEmpty() && field && !field->text().contains(QLatin1Char('"'))
            && !chosen.isEmpty() && !QFileInfo(chosen).isDir()) {
            const QString named = withExtension(field->text(), m_extension);
            if (named != field->text()) {
                field->setText(named);
                keepSelectionInFolder();
            }
        }
        QFileDialog::accept();
    }

private:
    // Qt selects in its list what the name typed names, also outside the folder shown, and reads
    // a selection before the name: "../r" selects the folder above on its way (".."), which stays
    // selected where the field has not the focus, and comes back selected once Qt has read that
    // folder; the dialog then opened it. Only what the folder shown holds is chosen in the list.
    void keepSelectionInFolder()
    {
        auto *list = findChild<QAbstractItemView *>(QStringLiteral("listView"));
        if (!list)
            return;
        QItemSelectionModel *selection = list->selectionModel();
        for (const QModelIndex &row : selection->selectedRows()) {
            if (row.parent() != list->rootIndex())
                selection->select(row, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        }
    }

    const QString m_extension;
};

} // namespace

QString ModalFileDialog::openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                      const QString &filter)
{
    return choose(new QFileDialog(parent, caption, folder, filter), QFileDialog::ExistingFile, QFileDialog::AcceptOpen,
                  {})
        .value(0);
}

QStringList ModalFileDialog::openFileNames(QWidget *parent, const QString &caption, const QString &folder,
                                           const QString &filter)
{
    return choose(new QFileDialog(parent, caption, folder, filter), QFileDialog::ExistingFiles, QFileDialog::AcceptOpen,
                  {});
}

QString ModalFileDialog::saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                      const QString &filter, QFileDialog::Options options)
{
    return choose(new SaveDialog(parent, caption, folder, filter, singleExtension(filter)), QFileDialog::AnyFile,
                  QFileDialog::AcceptSave, options)
        .value(0);
}

QString ModalFileDialog::savePrefix(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filter, QFileDialog::Options options)
{
    // The name as typed: the files are named after it, so that a folder of the name with the
    // extension ("x.txt" for "x") is not the name chosen.
    const QString file = choose(new SaveDialog(parent, caption, folder, filter, QString()), QFileDialog::AnyFile,
                                QFileDialog::AcceptSave, options)
                             .value(0);
    if (file.isEmpty())
        return QString();
    const QFileInfo chosen(file);
    // Without the dots that end it and then the extension, as the extension would have been
    // given ("名单." and "名单.txt" are "名单"); a name of dots or the extension alone stays whole.
    QString name = chosen.fileName();
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    const QString extension = QLatin1Char('.') + singleExtension(filter);
    if (extension.size() > 1 && name.size() > extension.size() && name.endsWith(extension, Qt::CaseInsensitive))
        name.chop(extension.size());
    return chosen.absolutePath() + QLatin1Char('/') + (name.isEmpty() ? chosen.fileName() : name);
}

QString ModalFileDialog::existingDirectory(QWidget *parent, const QString &caption, const QString &folder,
                                           QFileDialog::Options options)
{
    return choose(new QFileDialog(parent, caption, folder), QFileDialog::Directory, QFileDialog::AcceptOpen, options)
        .value(0);
}

QStringList ModalFileDialog::choose(QFileDialog *fileDialog, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                                    QFileDialog::Options options)
{
    // As the static functions set their dialog up.
    ModalDialog<QFileDialog> dialog(fileDialog);
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    dialog->setOptions(options);
    // Qt's own size cuts the side bar and the columns.
    dialog->resize(800, 560);
    if (mode == QFileDialog::ExistingFiles)
        takeTypedNamesAsTheyAre(dialog.get());
    widenColumns(dialog.get());
    if (dialog.exec() != QDialog::Accepted || !dialog.get())
        return {};
    return dialog->selectedFiles();
}
