// A reply class that every service client compiles in, under the client's own namespace and
// export macro (see CMakeLists.txt). Include it through a client's own header, such as
// <numchk-client/RespPackTran.h>, which names both; no include guard, so that the classes
// of two clients can meet in one file.
#if !defined(KOV_CLIENT_NAMESPACE) || !defined(KOV_CLIENT_EXPORT)
#error "Include a client's own header, such as <numchk-client/RespPackTran.h>"
#endif

#include <soapcall/ReplyOutcome.h>

#include <QString>

namespace KOV_CLIENT_NAMESPACE {

// Reply of a pack upload ("PackTran").
class KOV_CLIENT_EXPORT RespPackTran : public ReplyOutcome
{
public:
    explicit RespPackTran(QString text);

private:
    QString m_text;
};

} // namespace KOV_CLIENT_NAMESPACE
