#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class DialogSetTypeFilter;
}

// "按照号码类型": one carrier, or a range of two whole mobile numbers. OK is enabled once a
// carrier is chosen, or the range with both ends whole.
class DialogSetTypeFilter : public QDialog
{
    Q_OBJECT

public:
    explicit DialogSetTypeFilter(QWidget *parent = nullptr);
    ~DialogSetTypeFilter() override;

    // "CMCC", "CUTC", "CTCC", the range as "<from>-<to>" (ends as typed), or "" without a choice.
    QString getType() const;
    void updateControls();

private slots:
    void on_cmccRB_clicked();
    void on_cutcRB_clicked();
    void on_ctccRB_clicked();
    void on_rangeRB_clicked();
    void on_fromEdit_textChanged(const QString &text);
    void on_toEdit_textChanged(const QString &text);

private:
    bool rangeComplete() const;

    Ui::DialogSetTypeFilter *m_ui;
};
