#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class DialogInputNumSeg;
}

// Asks for one 7-digit segment, whose numbers the workbench then generates. OK is enabled
// exactly while the entry holds a whole valid segment.
class DialogInputNumSeg : public QDialog
{
    Q_OBJECT

public:
    explicit DialogInputNumSeg(QWidget *parent = nullptr);
    ~DialogInputNumSeg() override;

    QString getNumSeg() const;

private slots:
    void on_numsegEdit_textChanged(const QString &text);

private:
    Ui::DialogInputNumSeg *m_ui;
};
