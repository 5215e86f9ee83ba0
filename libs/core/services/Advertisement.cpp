/*
 * Rotates the local database's text advertisements on its own thread after sending the banner
 * once; abort() sets a shared stop request that ends the pauses and the loop.
 */
#include "Advertisement.h"

#include <base/DebugLine.h>
#include <database/KOVDataBase.h>

#include <QMap>

namespace {

const int kRotationMsecs = 3000;

} // namespace

Advertisement::Advertisement()
{
    const QMap<QString, QString> ads = KOVDataBase::getLocalTextAds();
    // QMap iterates in ascending key order and both lists grow together, so a link and its text
    // share an index.
    for (auto it = ads.cbegin(); it != ads.cend(); ++it) {
        m_adUrls.append(it.key());
        m_adTexts.append(it.value());
    }
}

Advertisement::~Advertisement()
{
    DebugLine::write(QStringLiteral("Advertisement Destroyed."));
}

void Advertisement::abort()
{
    m_stop.request();
}

void Advertisement::run()
{
    emit bannerAdSet(KOVDataBase::getLocalBannerAd());
    if (m_stop.isRequested())
        return;
    for (;;) {
        // Wraps to the first advertisement; with an empty list the position stays 0 and nothing is
        // emitted.
        if (m_position >= m_adUrls.size())
            m_position = 0;
        if (!m_adUrls.isEmpty())
            emit adUpdated(m_adTexts.at(m_position), m_adUrls.at(m_position));
        ++m_position;
        pause(kRotationMsecs);
        if (m_stop.isRequested())
            return;
    }
}

void Advertisement::pause(int msecs)
{
    m_stop.sleep(msecs);
}
