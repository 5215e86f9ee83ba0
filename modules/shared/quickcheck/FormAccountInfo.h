#pragma once

#include <shared/common/AccountStrip.h>

#include <QSharedPointer>

namespace vorn {
class VornLink;
class VornLink2;
}

namespace Ui {
class FormAccountInfo;
}

namespace quickcheck {

// The account strip of a real-number service page, with the month's quota of the service
// (quick check: downloaded and remaining real numbers and the period; recommendation: the
// day's checks and the month's downloads, in the line of the signed-on state).
class FormAccountInfo : public AccountStrip
{
    Q_OBJECT

public:
    enum class Variant { QuickCheck, Recommendation };

    explicit FormAccountInfo(Variant variant = Variant::QuickCheck, QWidget *parent = nullptr);
    ~FormAccountInfo() override;

private:
    void readFigures(const QString &loginKey) override;
    void abortFigures() override;
    void showNotAvailable();

    Ui::FormAccountInfo *ui;
    const Variant m_variant;
    // Shared with a call in progress, which outlives the strip when the strip goes first.
    QSharedPointer<vorn::VornLink2> m_vornLink2;
    QSharedPointer<vorn::VornLink> m_vornLink;
};

} // namespace quickcheck
