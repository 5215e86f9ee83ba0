#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

namespace Ui {
class FormWoolFinished;
}

// The tab "下载数据": the user's finished anti-abuse tasks with the statistics panel of the
// selected task (normal, abnormal and unknown numbers, their shares of the total and bars of
// up to the panel's 650 pixels). Graphical thread only.
class FormWoolFinished : public QWidget
{
    Q_OBJECT

public:
    explicit FormWoolFinished(QWidget *parent = nullptr);
    ~FormWoolFinished() override;

public slots:
    // Without "ssohash" (signed out) the statistics are reset.
    void setAccountInfo(QMap<QString, QString> info);

private slots:
    // Statistics of the row: total in column 6, normal, abnormal and unknown in 8 to 10.
    void on_tableWidget_cellClicked(int row, int column);

private:
    void initUI();
    void resetStatistics();
    void showStatistics(int total, int normal, int abnormal, int unknown);

    Ui::FormWoolFinished *ui;

    friend class tst_FormWoolFinished;
};
