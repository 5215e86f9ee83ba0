// A reply class that every service client compiles in, under the client's own namespace and
// export macro (see CMakeLists.txt). Include it through a client's own header, such as
// <numchk-client/RespGetUserBlance.h>, which names both; no include guard, so that the classes
// of two clients can meet in one file.
#if !defined(KOV_CLIENT_NAMESPACE) || !defined(KOV_CLIENT_EXPORT)
#error "Include a client's own header, such as <numchk-client/RespGetUserBlance.h>"
#endif

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace KOV_CLIENT_NAMESPACE {

// Reply of a balance query ("GetUserBalance").
class KOV_CLIENT_EXPORT RespGetUserBlance : public ReplyOutcome
{
public:
    explicit RespGetUserBlance(QString text);

    QString getBlance() const { return m_blance; }
    QString getGiftMoney() const { return m_giftMoney; }
    QString getToPayMoney() const { return m_toPayMoney; }
    QString getValidNum() const { return m_validNum; }

private:
    QString m_text;
    QString m_blance;
    QString m_giftMoney;
    QString m_toPayMoney;
    QString m_validNum;
};

} // namespace KOV_CLIENT_NAMESPACE
