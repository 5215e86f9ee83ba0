#pragma once

#include "woollink_global.h"

#include <QObject>
#include <QString>

namespace wool {

// The anti-abuse check web service: one blocking method per operation, returning the reply
// text (JSON), "" after any failure, or "ABORT" after abort().
//
// Any thread may call; each call waits in a local event loop of the calling thread (events
// keep flowing, so calls may nest), and calls from several threads at once are independent.
// Every call goes to the service host (the build setting KOV_WOOL_HOST, or the environment
// variable of that name) at the service port. The facade keeps no state between calls.
//
// A pack path is "<folder>/<file>.<key>_<count>_<number>_<file MD5>"; a suffix of any other
// shape sends the pack values empty. Values put into a "params" text are escaped as JSON.
class WOOLLINK_EXPORT WoolLink : public QObject
{
    Q_OBJECT

public:
    WoolLink();
    ~WoolLink() override;

    // Ends every call then waiting on this facade with "ABORT", unless its reply has arrived.
    // Any thread; a call that starts afterwards is not affected.
    void abort();

    // "UserServiceVerify": may the user use the paid function funcName.
    QString UserServiceVerify(QString funcName, QString paraList, QString userHash);
    // "PackTran": uploads one pack file, Base64-encoded with the MD5 of that text.
    QString PackTran(QString packPath, QString userHash);
    // "PackMerge": asks the service to join the packs of the file that packPath belongs to.
    QString PackMerge(QString packPath, QString userHash);
    // "SubmitfhymFile" of a file already merged on the server; fileHash from PackMerge.
    QString SubmitfhymFile(QString fileName, QString fileHash, QString fileType, QString memo,
                           QString userHash);
    // "SubmitfhymFile" of a whole local file, Base64-encoded ("" when it cannot be read).
    QString SubmitfhymFile(QString filePath, QString fileType, QString memo, QString userHash);
    // "GetfhymTask": the running check tasks.
    QString GetfhymTask(QString userHash);
    // "GetfhymHt": the check tasks finished within inDays days.
    QString GetfhymHt(int inDays, QString userHash);
    // "DlfhymResultFile": the result file of one finished task.
    QString DlfhymResultFile(QString taskId, QString userHash);
    // "GetUserBalance".
    QString GetUserBalance(QString userHash);
    // "GetCostInfo": the fees between two dates.
    QString GetCostInfo(QString dateStart, QString dateEnd, QString userHash);
    // "GetChargeInfo": the top-ups between two dates.
    QString GetChargeInfo(QString dateStart, QString dateEnd, QString userHash);
    // "GetSysParam".
    QString GetSysParam(QString src, QString authCode);

signals:
    void canceled();
};

} // namespace wool
