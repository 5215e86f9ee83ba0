#pragma once

#include <QDialog>

namespace Ui {
class DialogAbout;
}

// The product's title, versions, a text about it and the home-page link; refreshes the
// server parameters and opens the database backup.
class DialogAbout : public QDialog
{
    Q_OBJECT

public:
    explicit DialogAbout(QWidget *parent = nullptr);
    ~DialogAbout() override;

private slots:
    // Opens an http or https link in the browser.
    void onLinkActivated(QString url);
    void on_pushButtonUpdateConfig_clicked();
    void on_pushButtonDb_clicked();

private:
    Ui::DialogAbout *ui;
};
