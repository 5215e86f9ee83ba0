#pragma once

#include <shared/common/ClickGuard.h>

#include <QMap>
#include <QString>
#include <QWidget>

class QMovie;

namespace Ui {
class FormAccountInfo;
}
namespace sso {
class SsoLink;
}
namespace vorn {
class VornLink2;
}

// The strip above the self-selected module's command panel: whether the user is signed on
// and, when so, this month's real-number quota (downloaded / still available, validity),
// with links to the account service's details and charge pages and a refresh.
//
// Graphical thread only. The quota and link calls block in a local event loop; each quota
// reading first ends the one still waiting.
class FormAccountInfo : public QWidget
{
    Q_OBJECT

public:
    // State index, which also selects the state picture.
    enum State { SignedOn = 0, SignedOff = 1, NotOpened = 2, Unreachable = 3 };

    explicit FormAccountInfo(QWidget *parent = nullptr);
    ~FormAccountInfo() override;

    int userState() const { return m_state; }

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    // Reads the quota again.
    void onDataUpdated();

signals:
    void buttonLoginClick();

private slots:
    void on_pushButtonLogin_clicked();
    void on_pushButtonCharge_clicked();
    void on_pushButtonDetail_clicked();
    void on_pushButtonRefreshUserState_clicked();

private:
    void initVariables();
    void initUI();
    void setUserState(int state);
    void setStateImage(int state);
    void refreshServiceInfo();
    // False, after a message, when signed off or clicked again too soon.
    bool checkClickInterval(const QString &button);
    void openSignedPage(const QString &pageKey);

    Ui::FormAccountInfo *ui;
    QMap<QString, QString> m_accountInfo;
    vorn::VornLink2 *m_vorn = nullptr;
    sso::SsoLink *m_sso = nullptr;
    QMovie *m_movie = nullptr;
    ClickGuard m_clickGuard;
    int m_state = SignedOff;
};
