#pragma once

#include <QDialog>
#include <QStringList>

namespace Ui {
class DialogSetComboFilter;
}

// "按照组合特征": features a number must all have to be moved (a digit string, a run of equal
// digits, a digit occurring several times, pretty endings). OK is enabled while at least one
// feature is ticked, and while "包含特定数字串" is ticked only with digits in its edit.
class DialogSetComboFilter : public QDialog
{
    Q_OBJECT

public:
    explicit DialogSetComboFilter(QWidget *parent = nullptr);
    ~DialogSetComboFilter() override;

    // One pattern over the 11 digits per ticked feature.
    QStringList getRegExpList() const;
    void updateControls();

private slots:
    void on_speciCB_clicked();
    void on_xxxCB_clicked();
    void on_morexCB_clicked();
    void on_lastaaaCB_clicked();
    void on_lastaaaaCB_clicked();
    void on_aaaaaCB_clicked();
    void on_aaaaaaCB_clicked();
    void on_lastababCB_clicked();
    void on_lastaabbCB_clicked();
    void on_lastabcdCB_clicked();
    void on_abcdeCB_clicked();
    void on_abcdefCB_clicked();
    void on_abcdefgCB_clicked();
    void on_regCB_clicked();
    void on_speciEdit_textChanged(const QString &text);
    void on_regEdit_textChanged(const QString &text);

private:
    Ui::DialogSetComboFilter *m_ui;
};
