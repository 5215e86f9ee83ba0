#pragma once

#include <shared/checktabs/QueryTab.h>

namespace wool {
class WoolLink;
}

namespace Ui {
class FormWoolFee;
}

// The "费用查询" tab of the anti-abuse page: the fees charged per anti-abuse check task in a date range, queried from the service
// on request with the sign-on's "ssohash".
class FormWoolFee : public checktabs::QueryTab
{
    Q_OBJECT

public:
    explicit FormWoolFee(QWidget *parent = nullptr);
    ~FormWoolFee() override;

protected:
    Answer fetch(const QString &dateStart, const QString &dateEnd, const QString &loginKey) override;
    void abortFetch() override;

private:
    Ui::FormWoolFee *ui;
    wool::WoolLink *m_woolLink;
};
