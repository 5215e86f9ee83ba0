#pragma once

#include <QMultiMap>
#include <QString>
#include <QWidget>

namespace Ui {
class FormHvFee;
}

// The payment records of the signed-on user within a date range. The query waits in a
// local event loop.
class FormHvFee : public QWidget
{
    Q_OBJECT

public:
    explicit FormHvFee(QWidget *parent = nullptr);
    ~FormHvFee() override;

    // Keeps the hash for the next query; "" returns the form to its first state.
    void setUserHash(QString userHash);

private slots:
    void on_pushButtonQueryPayInfo_clicked();

private:
    void initTable(int rowCount);
    void showNoInfo();
    void resetView();
    void fillPayTable(const QMultiMap<QString, QString> &rows, int count);

    Ui::FormHvFee *m_ui;
    QString m_userHash;
};
