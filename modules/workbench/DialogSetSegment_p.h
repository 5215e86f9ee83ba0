#pragma once

#include <QDialog>

namespace Ui {
class DialogSetSegment;
}

// "设定号段位数": how many leading digits (2 to 7) group the export by leading digits.
class DialogSetSegment : public QDialog
{
    Q_OBJECT

public:
    explicit DialogSetSegment(QWidget *parent = nullptr);
    ~DialogSetSegment() override;

    int getSegmentLength() const;

private:
    Ui::DialogSetSegment *m_ui;
};
