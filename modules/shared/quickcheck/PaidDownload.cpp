/*
 * Runs the service check that must admit a paid download before its file is asked for. It shows
 * the service's own refusal text in a critical box titled 提示, unless the caller no longer wants
 * the answer.
 */
#include "PaidDownload.h"

#include <shared/common/ServerMessage.h>
#include <vorn-client/RespUserServiceVerify.h>
#include <vorn-client/VornLink2.h>

namespace quickcheck {

bool PaidDownload::admitted(QWidget *page, vorn::VornLink2 &client, const QString &service,
                            const QString &arguments, const QString &userHash,
                            const std::function<bool()> &stillWanted)
{
    const vorn::RespUserServiceVerify verify(client.userServiceVerify(service, arguments, userHash));
    if (!stillWanted())
        return false;
    // Any code below 1 refuses here, whereas received() accepts only exactly 1.
    if (verify.getRtnCode() < 1) {
        refuse(page, verify.getRtnMemo());
        return false;
    }
    return true;
}

void PaidDownload::refuse(QWidget *page, const QString &text)
{
    ServerMessage::critical(page, QStringLiteral("提示"), text);
}

} // namespace quickcheck
