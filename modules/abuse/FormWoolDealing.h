#pragma once

#include <shared/checktabs/DealingTab.h>

namespace Ui {
class FormWoolDealing;
}

// The task monitor of the anti-abuse page: the user's tasks the service is still running,
// each with its state picture, file type, counts and fees.
class FormWoolDealing : public checktabs::DealingTab
{
    Q_OBJECT

public:
    explicit FormWoolDealing(QWidget *parent = nullptr);
    ~FormWoolDealing() override;

protected:
    QMultiMap<QString, QString> dealingTasks(const QString &userCode) override;
    void setRowCells(QTableWidget *table, int row, const QMap<QString, QString> &record) override;

private:
    Ui::FormWoolDealing *ui;
};
