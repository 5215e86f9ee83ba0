#pragma once

#include <shared/checktabs/DealingTab.h>

namespace Ui {
class FormBzjcDealing;
}

// The task monitor of a number-check page: the checks the provider's service is still
// running for the signed-on user and the page's client id.
class FormBzjcDealing : public checktabs::DealingTab
{
    Q_OBJECT

public:
    explicit FormBzjcDealing(QWidget *parent = nullptr);
    ~FormBzjcDealing() override;

public slots:
    void setClientName(QString name);
    void setClientID(QString clientID);

protected:
    QMultiMap<QString, QString> dealingTasks(const QString &userCode) override;
    void setRowCells(QTableWidget *table, int row, const QMap<QString, QString> &record) override;

private:
    // The state of a task as the monitor tells it: tooltip and icon of column 0, text of the
    // progress column (or a bar when barShown).
    struct TaskLook
    {
        QString tip;
        QString icon;
        QString progressText;
        bool barShown = false;
    };
    TaskLook lookOf(const QMap<QString, QString> &row) const;

    Ui::FormBzjcDealing *ui;
    QString m_clientName;
    QString m_clientID;
};
