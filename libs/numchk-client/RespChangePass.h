/*
 * Holds the password-change reply: the constructor parses the text once, and the getters only
 * return what that parse stored.
 */
#pragma once

#include "numchklink_global.h"

#include <QString>

namespace numchk {

// Reply of NumChkLink::changePass ("ChgUserPwd").
class NUMCHKLINK_EXPORT RespChangePass
{
public:
    explicit RespChangePass(QString text);

    int getRtnCode() const { return m_rtnCode; }
    QString getRtnMemo() const { return m_rtnMemo; }

private:
    int m_rtnCode;
    QString m_rtnMemo;
    QString m_text;
};

} // namespace numchk
