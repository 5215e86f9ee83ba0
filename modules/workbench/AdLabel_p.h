#pragma once

#include <QLabel>

class Advertisement;
class QUrl;

// The page's text advertisement: a link whose text and address come from the server-refreshed
// configuration. Both are shown as plain text; a click opens only web addresses, in the
// system browser (BrowserLink: where none starts, the message shows the address). Owns the advertisement feed, stopped and waited for when the label goes.
class AdLabel : public QLabel
{
    Q_OBJECT

public:
    explicit AdLabel(QWidget *parent = nullptr);
    ~AdLabel() override;

    void showAd(const QString &adText, const QString &adUrl);
    void open(const QUrl &url);

private:
    Advertisement *m_advertisement;
};
