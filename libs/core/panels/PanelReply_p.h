#pragma once

#include <QNetworkReply>

#include <memory>

class PanelFetch;
class PixelBudget;

// The reply a web panel's engine gets in place of the real one: it gives the engine nothing
// before its page's fetch of the address (PanelFetch) has answered, then the answer whole, at
// once, a picture's in its turn (PictureTurns). A reply made for an address its page had
// fetched already (again) takes the answer's pixels once more, from a share of the page's
// budget that the frame's page asking holds, as the engine decodes it once more (it asks again
// for a picture each page of a frame names): one that no longer fits is refused. Aborting the
// reply leaves the fetch to the page and to the other replies waiting for it.
class PanelReply : public QNetworkReply
{
    Q_OBJECT

public:
    // operation, request: the engine's; again: for a reply made again, the share of the page's
    // pixels it takes the answer's from, null for the first.
    PanelReply(std::shared_ptr<PanelFetch> fetch, QNetworkAccessManager::Operation operation,
               const QNetworkRequest &request, std::shared_ptr<PixelBudget> again, QObject *parent = nullptr);
    ~PanelReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    // Gives the engine the answer now: for PictureTurns.
    void handOver();

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    // Gives the engine the fetch's answer, a picture's in its turn.
    void forward();
    void end(NetworkError error, const QString &text);

    std::shared_ptr<PanelFetch> m_fetch;
    std::shared_ptr<PixelBudget> m_again;
    QByteArray m_body;
    qint64 m_read = 0;
};
