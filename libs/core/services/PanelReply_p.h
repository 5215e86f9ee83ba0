#pragma once

#include <QNetworkReply>

#include <memory>

class PixelBudget;

// The reply a web panel's engine gets in place of the real one: it takes the real reply's body
// whole and hands the engine nothing before the real reply has finished. Then it gives the
// engine what PanelBody lets through, with the real reply's status, reason, headers (the
// length of the body it gives), redirection target, address and error; a body PanelBody
// refuses fails as an address the panel does not fetch does (ContentAccessDenied, nothing but
// the address). The real reply keeps its bounds (BoundedNetworkManager); a body longer than
// sizeCap, which the real reply may finish with before its bounds see the last bytes, ends as
// one ended at its bounds. The pictures it lets through take their pixels from the budget of the page
// it was asked for. The headers that would let the engine keep a reply for a later load
// (Cache-Control, Expires, Last-Modified, ETag) are left out: each load asks for every picture
// again, and its page's pixels count them all.
class PanelReply : public QNetworkReply
{
    Q_OBJECT

public:
    // Takes real over; request: the engine's request; budget: the pixels left to its page;
    // sizeCap: the most bytes of a body.
    PanelReply(QNetworkReply *real, const QNetworkRequest &request, std::shared_ptr<PixelBudget> budget,
               qint64 sizeCap, QObject *parent = nullptr);
    ~PanelReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    void take();
    void complete();
    // Gives the engine the real reply's metadata and body.
    void forward(const QByteArray &body);
    void refuse();
    void end(NetworkError error, const QString &text);

    std::unique_ptr<QNetworkReply> m_real;
    std::shared_ptr<PixelBudget> m_budget;
    qint64 m_sizeCap;
    QByteArray m_body;
    qint64 m_read = 0;
};
