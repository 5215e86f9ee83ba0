// A reply class that every service client compiles in, under the client's own namespace and
// export macro (see CMakeLists.txt). Include it through a client's own header, such as
// <numchk-client/RespGetUserBlance.h>, which names both; no include guard, so that the classes
// of two clients can meet in one file.
#if !defined(KOV_CLIENT_NAMESPACE) || !defined(KOV_CLIENT_EXPORT)
#error "Include a client's own header, such as <numchk-client/RespGetUserBlance.h>"
#endif

#include <QString>

namespace KOV_CLIENT_NAMESPACE {

// Reply of a balance query ("GetUserBalance").
class KOV_CLIENT_EXPORT RespGetUserBlance
{
public:
    explicit RespGetUserBlance(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }
    QString getBlance() const { return m_blance; }
    QString getGiftMoney() const { return m_giftMoney; }
    QString getToPayMoney() const { return m_toPayMoney; }
    QString getValidNum() const { return m_validNum; }

private:
    QString m_text;
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_blance;
    QString m_giftMoney;
    QString m_toPayMoney;
    QString m_validNum;
};

} // namespace KOV_CLIENT_NAMESPACE
