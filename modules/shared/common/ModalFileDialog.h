#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QWidget;

// QFileDialog's static choices for a parent that may go while the dialog is open: Qt's own
// keep their dialog on the stack as the parent's child, which the parent's end destroys a
// second time. Here the dialog goes with its parent, and the answer is then empty, as after
// a cancel; a caller still checks its own QPointer guard before it touches itself. The dialog
// opens at 800 x 560, where its columns and side bar show whole.
class ModalFileDialog
{
public:
    static QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                const QString &filter);
    // Names typed or pasted into the name field are taken as typed, however many.
    static QStringList openFileNames(QWidget *parent, const QString &caption, const QString &folder,
                                     const QString &filter);
    // Where filter names one extension ("ZIP Files (*.zip)"), a name typed without an extension
    // of its own ("r", "r.", "backup2026.12.16"; not "r.txt") gets it, inside the dialog, so
    // that its question before replacing a file names the file saved.
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
                                QFileDialog::Options options = {});
    // The name chosen in a save dialog, without the filter's one extension alone: an export
    // names its files after the name typed ("名单.v2" and "名单.v2.txt" give ".../名单.v2",
    // "backup2026.12.16" ".../backup2026.12.16"). The dialog opens a folder of the name typed,
    // not one of the name with the extension.
    static QString savePrefix(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
                              QFileDialog::Options options = {});
    static QString existingDirectory(QWidget *parent, const QString &caption, const QString &folder,
                                     QFileDialog::Options options = QFileDialog::ShowDirsOnly);

private:
    // Runs dialog, which it owns, as the static functions run theirs.
    static QStringList choose(QFileDialog *dialog, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                              QFileDialog::Options options);
};
