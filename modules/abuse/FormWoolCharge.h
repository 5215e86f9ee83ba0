#pragma once

#include <shared/checktabs/QueryTab.h>

namespace wool {
class WoolLink;
}

namespace Ui {
class FormWoolCharge;
}

// The "充值查询" tab of the anti-abuse page: the top-ups of the anti-abuse service in a date range, queried from the service
// on request with the sign-on's "ssohash".
class FormWoolCharge : public checktabs::QueryTab
{
    Q_OBJECT

public:
    explicit FormWoolCharge(QWidget *parent = nullptr);
    ~FormWoolCharge() override;

protected:
    Answer fetch(const QString &dateStart, const QString &dateEnd, const QString &loginKey) override;
    void abortFetch() override;

private:
    Ui::FormWoolCharge *ui;
    wool::WoolLink *m_woolLink;
};
