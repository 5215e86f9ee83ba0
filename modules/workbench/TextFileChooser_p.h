#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The workbench's choosers of number text files: "导入文件", "Text Files (*.txt)", opened in
// the stored import folder (the desktop when none is stored); the folder of a chosen file
// is stored as the import folder afterwards.
class TextFileChooser
{
public:
    // One file, "" when cancelled.
    static QString openFileName(QWidget *parent);
    // Any number of files, none when cancelled; the folder of the last one is stored.
    static QStringList openFileNames(QWidget *parent);

private:
    static QString startFolder();
};
