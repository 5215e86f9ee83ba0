/*
 * Declares a dialog that hosts the payment-records form as a member and passes the user hash on to
 * it.
 */
#pragma once

#include "FormHvFee.h"

#include <QDialog>
#include <QString>

namespace Ui {
class DialogHvFeeQuery;
}

// A dialog around the payment records.
class DialogHvFeeQuery : public QDialog
{
    Q_OBJECT

public:
    explicit DialogHvFeeQuery(QWidget *parent = nullptr);
    ~DialogHvFeeQuery() override;

    void setUserHash(QString userHash);

private:
    Ui::DialogHvFeeQuery *m_ui;
    FormHvFee m_fee;
};
