#include "ModalFileDialog.h"

#include "ModalDialog.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>

namespace {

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

} // namespace

QString ModalFileDialog::openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                      const QString &filter)
{
    return choose(parent, caption, folder, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, {}).value(0);
}

QStringList ModalFileDialog::openFileNames(QWidget *parent, const QString &caption, const QString &folder,
                                           const QString &filter)
{
    return choose(parent, caption, folder, filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, {});
}

QString ModalFileDialog::saveFileName(QWidget *parent, const QString &caption, const QString &folder,
                                      const QString &filter, QFileDialog::Options options)
{
    return choose(parent, caption, folder, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave, options).value(0);
}

QString ModalFileDialog::existingDirectory(QWidget *parent, const QString &caption, const QString &folder,
                                           QFileDialog::Options options)
{
    return choose(parent, caption, folder, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen, options)
        .value(0);
}

QStringList ModalFileDialog::choose(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filter, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                                    QFileDialog::Options options)
{
    // As the static functions set their dialog up.
    ModalDialog<QFileDialog> dialog(new QFileDialog(parent, caption, folder, filter));
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    dialog->setOptions(options);
    // Qt's own size cuts the side bar and the columns.
    dialog->resize(800, 560);
    widenColumns(dialog.get());
    if (dialog.exec() != QDialog::Accepted || !dialog.get())
        return {};
    return dialog->selectedFiles();
}
