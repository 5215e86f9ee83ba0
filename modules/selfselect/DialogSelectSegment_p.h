#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

class QMovie;
class QStandardItemModel;
class QTimer;
class QModelIndex;

namespace Ui {
class DialogSelectSegment;
}
namespace vorn {
class VornLink2;
}

// Picks real-number packs: a tree of the local regions, a grid of the packs of the queried
// region filtered by update period, carrier and download state, the user's quota of the
// chosen period, and the two actions that order the selected packs and reserve the region.
//
// Modal; graphical thread only. A region query runs in a statistics thread of its own
// (the tree stays disabled until it ends); the service calls block in a local event loop.
class DialogSelectSegment : public QDialog
{
    Q_OBJECT

public:
    explicit DialogSelectSegment(QWidget *parent = nullptr);
    ~DialogSelectSegment() override;

    void setAccountInfo(QMap<QString, QString> info);
    // Presets the period ("updatedays") and carrier ("isp") choices; runs no click slot.
    void setFilter(QMap<QString, QString> filter);
    // Selects the region in the tree and queries it.
    void setRegion(QString province, QString city);
    // True after a successful reservation, which also accepts the dialog.
    bool isReserved() const { return m_reserved; }

signals:
    void zxshDownDataUpdated();
    void zxshReserveDataUpdated();

public slots:
    void onUpdateMessage(QString mst, int rtCode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_treeView_clicked(const QModelIndex &index);
    void on_radioButton1_clicked();
    void on_radioButton2_clicked();
    void on_radioButton3_clicked();
    void on_radioButton4_clicked();
    void on_radioButton5_clicked();
    void on_radioButton6_clicked();
    void on_radioButton7_clicked();
    void on_radioButton30_clicked();
    void on_radioButton90_clicked();
    void on_radioButton180_clicked();
    void on_allRB_clicked();
    void on_cmccRB_clicked();
    void on_cutcRB_clicked();
    void on_ctccRB_clicked();
    void on_xnRB_clicked();
    void on_radioButtonAll_clicked();
    void on_radioButtonDown_clicked();
    void on_radioButtonNoDown_clicked();
    void on_tableWidget_itemSelectionChanged();
    void on_pushButtonClearSelect_clicked();
    void on_pushButtonSync_clicked();
    void on_pushButtonDetail_clicked();
    void on_pushButtonClose_clicked();
    void on_pushButtonToDown_clicked();
    void on_pushButtonOrder_clicked();
    void onSlideValueChanged(int value);
    // current: see RealPnumQuery::queryFinished().
    void onSegmentUpdateFinished(bool current);
    void onTimeOut();

private:
    friend class tst_DialogSelectSegment;

    void initVariables();
    void initUI();
    void initTree();
    void queryRegion();
    void showLoading();
    void refreshPackTable();
    void fillPackRow(int firstRow);
    void showFeeInfo(int days);
    int selectedUpdateDays() const;
    QString selectedIsp() const;
    QString selectedDownState() const;
    QString selectedPackList() const;
    int selectedRealCount() const;
    void showSelection(int packs, int realNumbers);
    bool checkSignedOn();
    bool checkSelectedPacks();
    void reselectPeriod();

    Ui::DialogSelectSegment *ui;
    QStandardItemModel *m_regionModel = nullptr;
    QString m_city;
    QString m_province;
    // Whether the statistics table holds no other region's (the last query's word).
    bool m_statisticsCurrent = true;
    bool m_reserved = false;
    QMovie *m_loading = nullptr;
    QMap<QString, QString> m_accountInfo;
    vorn::VornLink2 *m_vorn = nullptr;
    int m_signedOff = 1;
    QTimer *m_feeTimer = nullptr;
};
