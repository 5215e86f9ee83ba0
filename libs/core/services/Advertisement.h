#pragma once

#include <core/engine/kovcore_global.h>
#include <core/engine/StopRequest.h>

#include <QString>
#include <QStringList>
#include <QThread>

// Feeds an advertisement panel from the local database: once the banner advertisement, then
// the text advertisements in ascending order of their links, one every 3000 ms, over and over
// until abort(). The text advertisements are read once, by the constructor. Signals come from
// this thread: receivers in other threads get them queued.
class KOVCORE_EXPORT Advertisement : public QThread
{
    Q_OBJECT

public:
    Advertisement();
    ~Advertisement() override;

    // May be called from any thread; ends a pause in progress at once, so a following wait()
    // returns without delay.
    void abort();

signals:
    void adUpdated(QString adText, QString adUrl);
    void bannerAdSet(QString url);

protected:
    void run() override;
    // Waits msecs between two advertisements, less after abort(). The rotation's only clock.
    virtual void pause(int msecs);

private:
    QStringList m_adUrls;
    QStringList m_adTexts;
    StopRequest m_stop;
    int m_position = 0;
};
