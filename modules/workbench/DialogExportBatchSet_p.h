#pragma once

#include <QDialog>

namespace Ui {
class DialogExportBatchSet;
}

// Asks how many numbers each file of a batch export holds (1 to 9999999, no leading zero).
// OK is enabled exactly while the entry holds such a number. Every batch is written: the
// choice to write only the first one is kept hidden and ticked.
class DialogExportBatchSet : public QDialog
{
    Q_OBJECT

public:
    explicit DialogExportBatchSet(QWidget *parent = nullptr);
    ~DialogExportBatchSet() override;

    int getBatchSize() const;
    bool isAutoGroup() const;

private slots:
    void on_quatityEdit_textChanged(const QString &text);

private:
    Ui::DialogExportBatchSet *m_ui;
};
