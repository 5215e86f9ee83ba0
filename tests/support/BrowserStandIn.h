#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Takes the place of the system browser: a test hands it to BrowserLink::setStandIn(&standIn),
// and to QDesktopServices::setUrlHandler(scheme, &standIn, "open") for what Qt's own widgets
// open, and reads what the code under test asked to open.
class BrowserStandIn : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};
