#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class DialogPreFile;
}

// A preprocessing tool for a number text file: loads the file (GBK) into a preview and
// removes one leading digit from each of its first 100000 lines. Nothing is saved.
class DialogPreFile : public QDialog
{
    Q_OBJECT

public:
    explicit DialogPreFile(QWidget *parent = nullptr);
    ~DialogPreFile() override;

public slots:
    // The chosen text file, "" when cancelled; its folder becomes the import folder.
    QString getOpenFileName();

private slots:
    void on_pushButtonLoadFile_clicked();
    void on_pushButtonReplace1_clicked();
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    friend class tst_DialogPreFile;

    Ui::DialogPreFile *m_ui;
};
