#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

namespace Ui {
class FormCommandArea;
}

// The strip that opens the pack selection dialog: from its own button without a preset, or
// from a row button of a tab preset with that row's region (and, for a task row, its period
// and carrier). It relays the dialog's order and reservation signals to the page.
class FormCommandArea : public QWidget
{
    Q_OBJECT

public:
    explicit FormCommandArea(QWidget *parent = nullptr);
    ~FormCommandArea() override;

    // Kept for the dialogs opened later.
    void setAccountInfo(QMap<QString, QString> info);

public slots:
    // type "FREE": data is "province-city-period-carrier"; "HOTAREA", "RESERVE":
    // "province-city"; any other type opens the dialog without a preset.
    void onRowButtonClicked(QString type, QString data);

signals:
    void zxshDownDataUpdated();
    void zxshReserveDataUpdated();

private slots:
    void on_pushButtonFree_clicked();

private:
    void initUI();

    Ui::FormCommandArea *ui;
    QMap<QString, QString> m_accountInfo;
};
