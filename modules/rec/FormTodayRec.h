#pragma once

#include <QMap>
#include <QModelIndex>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QMovie;

namespace Ui {
class FormTodayRec;
}

// "今日推荐": up to ten recommended segments at a time from the local recommendation table,
// by province or city, with their shares of real, empty, stopped and switched-off numbers;
// the selected rows go to the page with segSelected(). Graphical thread.
class FormTodayRec : public QWidget
{
    Q_OBJECT
    friend class tst_FormTodayRec;

public:
    explicit FormTodayRec(QWidget *parent = nullptr);
    ~FormTodayRec() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void segSelected(QStringList segs);

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    void on_pushButtonChange_clicked();
    void onDataUpdated();
    void on_pushButtonAdd_clicked();
    void on_tableWidget_doubleClicked(const QModelIndex &index);
    void on_comboBoxProvince_currentIndexChanged(const QString &province);

private:
    void initTable();
    void showNoData();
    void showLoading();
    void fetchRecData();
    void emitSelection();

    Ui::FormTodayRec *ui;
    QMap<QString, QString> m_accountInfo;
    QMovie *m_loading;
    QStringList m_keys;
    QStringList m_titles;
    QMultiMap<QString, QString> m_regions;
};
