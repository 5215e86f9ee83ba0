#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

class FormRec;

namespace Ui {
class DialogToday;
}

// "今日推荐": the recommendation page in a dialog of fixed size, 755 x 650. Graphical thread.
class DialogToday : public QDialog
{
    Q_OBJECT

public:
    explicit DialogToday(QWidget *parent = nullptr);
    ~DialogToday() override;

public slots:
    void setAccountInfo(QMap<QString, QString> info);

private:
    Ui::DialogToday *ui;
    FormRec *m_page;
};
