#pragma once

#include <shared/checktabs/QueryTab.h>

namespace numchk {
class NumChkLink;
}

namespace Ui {
class FormBzjcCharge;
}

// The "充值查询" tab of a number-check page: the charges (top-ups) of the provider
// account in a date range, queried from the service on request.
class FormBzjcCharge : public checktabs::QueryTab
{
    Q_OBJECT

public:
    explicit FormBzjcCharge(QWidget *parent = nullptr);
    ~FormBzjcCharge() override;

    void setHost(QString host, QString port);
    void setClientID(QString clientID);

protected:
    Answer fetch(const QString &dateStart, const QString &dateEnd, const QString &loginKey) override;
    void abortFetch() override;

private:
    Ui::FormBzjcCharge *ui;
    QString m_host;
    QString m_port;
    QString m_clientID;
    numchk::NumChkLink *m_numChkLink;
};
