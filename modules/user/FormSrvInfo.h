#pragma once

#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QWidget>

namespace Ui {
class FormSrvInfo;
}

// The services of the signed-on user, with a button per row that opens a service not yet
// open. After a provider service is opened or bound it fetches the user's account in that
// provider's system and emits it. Service calls wait in a local event loop.
class FormSrvInfo : public QWidget
{
    Q_OBJECT

public:
    explicit FormSrvInfo(QWidget *parent = nullptr);
    ~FormSrvInfo() override;

    // A hash loads the services at once; "" shows the placeholder.
    void setUserHash(QString userHash);

signals:
    // Exactly the keys "usercode" and "userpwd".
    void updateTessalyAccount(QMap<QString, QString> info);
    void updateDunmereAccount(QMap<QString, QString> info);

private slots:
    void onRowPushButtonClick();

private:
    void initTable(int rowCount);
    void showNoInfo();
    void resetView();
    void refreshServices();
    void fillServiceTable(const QMultiMap<QString, QString> &rows, int count);
    void openProviderService(const QString &sysCode);

    Ui::FormSrvInfo *m_ui;
    QString m_userHash;
};
