#pragma once

#include "kovrec_global.h"

#include <page/ServicePage.h>

#include <QMap>
#include <QString>
#include <QStringList>

class AutoSyncData;
class FormTodayRec;
class QStringListModel;

namespace Ui {
class FormRec;
}

// The recommendation page: today's recommended segments (downloaded by its thread while a
// user is signed in), a list of up to 50 chosen segments, and one step that writes them to a
// segment file and queues it for the real-number quick check. Graphical thread.
class KOVREC_EXPORT FormRec : public ServicePage
{
    Q_OBJECT
    friend class tst_FormRec;

public:
    enum AccountLoginState { Usable = 0, SignedOut = 1, NotOpened = 2, Unreachable = 3 };

    explicit FormRec(QWidget *parent = nullptr);
    ~FormRec() override;

    // States 1 to 3 show their message and answer false.
    bool chkAccountState(AccountLoginState state);
    void initVariables();
    void initUI();

public slots:
    void setAccountInfo(QMap<QString, QString> info) override;
    void onSegsSelected(QStringList segs);
    void on_pushButtonClear_clicked();
    void on_pushButton_clicked();

private:
    void showCount();
    // Writes the segments to a new file of "KOVTempFile"; "" when it cannot be written whole.
    QString writeSegmentFile(const QStringList &segs) const;

    Ui::FormRec *ui;
    FormTodayRec *m_today = nullptr;
    AutoSyncData *m_syncThread = nullptr;
    QStringListModel *m_chosen = nullptr;
    QMap<QString, QString> m_accountInfo;
    QString m_userCode;
    AccountLoginState m_accountState = SignedOut;
};
