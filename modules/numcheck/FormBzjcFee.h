#pragma once

#include <shared/checktabs/QueryTab.h>

namespace numchk {
class NumChkLink;
}

namespace Ui {
class FormBzjcFee;
}

// The "费用查询" tab of a number-check page: the fees charged per check batch of the provider
// account in a date range, queried from the service on request.
class FormBzjcFee : public checktabs::QueryTab
{
    Q_OBJECT

public:
    explicit FormBzjcFee(QWidget *parent = nullptr);
    ~FormBzjcFee() override;

    void setHost(QString host, QString port);
    void setClientID(QString clientID);

protected:
    Answer fetch(const QString &dateStart, const QString &dateEnd, const QString &loginKey) override;
    void abortFetch() override;

private:
    Ui::FormBzjcFee *ui;
    QString m_host;
    QString m_port;
    QString m_clientID;
    numchk::NumChkLink *m_numChkLink;
};
