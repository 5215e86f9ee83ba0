#pragma once

#include <shared/common/AccountStrip.h>

#include <QSharedPointer>

namespace Ui {
class FormAccountInfo;
}
namespace vorn {
class VornLink2;
}

// The account strip above the self-selected module's command panel: this month's
// real-number quota (downloaded / still available, validity), with the account service's
// details page besides the charge page. Each quota reading first ends the one still waiting.
class FormAccountInfo : public AccountStrip
{
    Q_OBJECT

public:
    explicit FormAccountInfo(QWidget *parent = nullptr);
    ~FormAccountInfo() override;

private slots:
    void on_pushButtonDetail_clicked();

private:
    void readFigures(const QString &loginKey) override;
    void abortFigures() override;

    Ui::FormAccountInfo *ui;
    // Shared with a call in progress, which outlives the strip when the strip goes first.
    QSharedPointer<vorn::VornLink2> m_vorn;
};
