/*
 * Shows a link label fed by an Advertisement object. The label owns that object and rebuilds its
 * link text from each adUpdated signal. Clicks go through BrowserLink rather than QLabel's own
 * link opening.
 */
#include "AdLabel_p.h"

#include <core/services/Advertisement.h>
#include <core/widgets/BrowserLink.h>

#include <QUrl>

AdLabel::AdLabel(QWidget *parent)
    : QLabel(parent)
    , m_advertisement(new Advertisement)
{
    connect(m_advertisement, &Advertisement::adUpdated, this, &AdLabel::showAd);
    // Every activated link is routed through open(), so only BrowserLink decides how it opens.
    connect(this, &QLabel::linkActivated, this, [this](const QString &url) { open(QUrl(url)); });
}

AdLabel::~AdLabel()
{
    // The feed is stopped and finished before deletion, so no update reaches a deleted label.
    m_advertisement->abort();
    m_advertisement->wait();
    delete m_advertisement;
}

void AdLabel::showAd(const QString &adText, const QString &adUrl)
{
    // The address is kept within its quotes.
    setText(QStringLiteral("<a href=\"") + adUrl.toHtmlEscaped() + QStringLiteral("\">") + adText.toHtmlEscaped()
            + QStringLiteral("</a>"));
}

void AdLabel::open(const QUrl &url)
{
    BrowserLink::open(this, url, BrowserLink::Address::Shown);
}
