#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class FormUpload;
}

// Hands one number file or segment file to the upload queue of the anti-abuse module: one
// row (module "wool", no client id, state 0). The file itself is checked when it is sent.
// Refusals are message boxes titled "提示". Graphical thread only.
class FormUpload : public QWidget
{
    Q_OBJECT

public:
    explicit FormUpload(QWidget *parent = nullptr);
    ~FormUpload() override;

    void setUserCode(QString userCode);

signals:
    void dataUpdated();
    void buttonCloseClicked();

private slots:
    void on_pushButtonClose_clicked();
    void on_pushButtonSubmit_clicked();
    void on_pushButtonOpen_clicked();

private:
    // Empties the path and the memo; the path is set only through the open button.
    void clearInput();

    Ui::FormUpload *ui;
    QString m_userCode;
};
