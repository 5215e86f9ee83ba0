#pragma once

#include <QDialog>

namespace Ui {
class DialogSaveOutput;
}

// The modal dialog "导出号码": how the built numbers are split into files. It only collects
// the choice; the page hands it to the export worker as its type and settings.
class DialogSaveOutput : public QDialog
{
    Q_OBJECT

public:
    explicit DialogSaveOutput(QWidget *parent = nullptr);
    ~DialogSaveOutput() override;

    // A NumberExportType value: all 0, region 3, carrier 2, batches 1, leading digits 5,
    // occurrences 4, tested in that order; 0 when nothing is checked.
    int getExportType() const;
    // Numbers per file; 1000 while the size field is empty.
    int getBatchSize() const;
    // Leading digits to group by, 2 to 7.
    int getSegmentLength() const;
    // Region grouping by city (true) or by province.
    bool isCity() const;
    // Every batch is written: the box is checked and cannot be changed.
    bool isAutoGroup() const;

private slots:
    void on_lineEdit_textChanged(const QString &text);
    void on_radioButtonAll_clicked();
    void on_radioButtonSeg_clicked();
    void on_radioButtonSame_clicked();
    void on_radioButtonCorp_clicked();
    void on_radioButtonGroup_clicked();
    void on_radioButtonProvince_clicked();
    void on_radioButtonCity_clicked();

private:
    void updateOptionState();

    Ui::DialogSaveOutput *ui;
};
