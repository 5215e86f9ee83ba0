#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

class QTimer;

namespace vorn {
class VornLink2;
}

namespace Ui {
class DialogViewFeeDetail;
}

// "消费详情/业务规则": the signed-in user's real-number quotas of the month (self-selected
// numbers by age, the quick check, the monthly package), loaded from the real-number service
// 50 ms after setAccountInfo(), and the service rules (":/rule.htm"). Graphical thread; the
// load blocks in the service client's loop.
class DialogViewFeeDetail : public QDialog
{
    Q_OBJECT
    friend class tst_DialogViewFeeDetail;

public:
    explicit DialogViewFeeDetail(QWidget *parent = nullptr);
    ~DialogViewFeeDetail() override;

    // Keeps the map and (re)starts the load timer: calls within 50 ms load once.
    void setAccountInfo(QMap<QString, QString> accountInfo);

public slots:
    void onTimeOut();

private:
    void initVariables();
    void initUI();
    void loadRulePage();

    Ui::DialogViewFeeDetail *ui;
    QMap<QString, QString> m_accountInfo;
    QTimer *m_loadTimer = nullptr;
    // The load waiting now, if any: the dialog's end and a change of account end it.
    vorn::VornLink2 *m_loadCall = nullptr;
};
