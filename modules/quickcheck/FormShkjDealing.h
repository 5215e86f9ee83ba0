#pragma once

#include <shared/checktabs/DealingTab.h>

namespace Ui {
class FormShkjDealing;
}

// "检测状态监控": the signed-in user's quick-check tasks still being processed (records of
// deal status "0" of the older record table), with query code, submit time, number count,
// seconds taken and the submitted file's name. The host hands it every account map and calls
// onDataUpdated() when the records changed. Graphical thread.
class FormShkjDealing : public checktabs::DealingTab
{
    Q_OBJECT
    friend class tst_FormShkjDealing;

public:
    explicit FormShkjDealing(QWidget *parent = nullptr);
    ~FormShkjDealing() override;

protected:
    QMultiMap<QString, QString> dealingTasks(const QString &userCode) override;
    void setRowCells(QTableWidget *table, int row, const QMap<QString, QString> &record) override;

private:
    Ui::FormShkjDealing *ui;
};
