#pragma once

#include <QDateTime>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

class QMovie;
class tst_FormAccountInfo;

namespace sso {
class SsoLink;
}

namespace vorn {
class VornLink;
class VornLink2;
}

namespace Ui {
class FormAccountInfo;
}

namespace quickcheck {

// The strip across a real-number service page: signed out, an invitation to sign in with
// its button; signed in, the month's quota of the service (quick check: downloaded and
// remaining real numbers and the period; recommendation: the day's checks and the month's
// downloads), a charge button opening the signed payment page and a refresh button, each
// at most once in 30 seconds. A picture shows the service state, an animation while a
// refresh waits. Graphical thread; the service calls block in the clients' loops.
class FormAccountInfo : public QWidget
{
    Q_OBJECT
    friend class ::tst_FormAccountInfo;

public:
    enum class Variant { QuickCheck, Recommendation };

    explicit FormAccountInfo(Variant variant = Variant::QuickCheck, QWidget *parent = nullptr);
    ~FormAccountInfo() override;

signals:
    void buttonLoginClick();

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    void onDataUpdated();

private slots:
    void on_pushButtonLogin_clicked();
    void on_pushButtonCharge_clicked();
    void on_pushButtonRefreshUserState_clicked();

private:
    void initVariables();
    void initUI();
    void setUserState(int state);
    void setServiceState(int state);
    void refresh();
    // Signed in and not clicked within 30 seconds; otherwise shows why not.
    bool acceptClick(const QString &button);

    Ui::FormAccountInfo *ui;
    const Variant m_variant;
    QMap<QString, QString> m_accountInfo;
    // Shared with a call in progress, which outlives the strip when the strip goes first.
    QSharedPointer<vorn::VornLink2> m_vornLink2;
    QSharedPointer<vorn::VornLink> m_vornLink;
    QSharedPointer<sso::SsoLink> m_ssoLink;
    QMap<QString, QDateTime> m_clickTimes;
    QMovie *m_working = nullptr;
    int m_serviceState = 1;
};

} // namespace quickcheck
