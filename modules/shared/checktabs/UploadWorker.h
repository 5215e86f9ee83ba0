#pragma once

#include <page/AccountLogin.h>
#include <shared/common/PassThread.h>

#include <QMap>
#include <QString>
#include <QStringList>

// The upload pass that the upload threads of the check modules share. Each start runs one
// pass over the queue rows (user.FILE_UPLOAD) of the module, client id and user: every row in
// state 0 (queued) or 2 (interrupted) is prepared (FilePrepare), cleared with the service,
// sent in packs of 10,240 bytes (FileSplitter), merged on the server and submitted. The row
// records the attempt: 1 while it runs, then 3 submitted, 2 interrupted (a later pass tries
// again and sends only the packs still waiting), -1 refused by the preparation, -2 service
// not reachable, -4 refused by the service, -3 held back: submitted without an answer that
// could be known (no reply, a cancel, a process that ended meanwhile), so never sent again on
// its own, since the service may have the file; adding the file again sends it. A row deleted
// during the pass is neither sent nor submitted: the pass checks it before the row, each pack
// and the submission. A subclass makes its module's service calls.
//
// A submission is the file the user pays for, so the disk says it began before it does: the
// worker keeps, in a file of the user's own beside user.db (upload-<module>.answers), a record
// of the submission that stands for the held-back outcome, and replaces it with the service's
// answer once that comes (before the row is written). A process that ends anywhere between
// leaves the row held back or the answer kept, never a row the next pass would send again. An
// older build reads the record as an answer and holds the row back the same way. A file whose
// record cannot be written is not submitted; the pass ends and the row is left to a later one.
// The outcome leaves the file once its row has it. Each pass first stores what is kept, in the
// row that still holds the file in an attempt (not a row the user deleted, nor one that took its
// id since), and takes no row whose outcome is still kept. The first store, or write of that
// file, that fails ends the pass (the file held elsewhere would fail every later one too, each
// after its own bound of tries); the row keeps what it had, and a later pass goes on.
//
// A file of kept outcomes that cannot be read whole (cut short, garbled, not readable) may have
// held an answer: every row left in an attempt is held back, the file is put aside beside it
// (".unreadable-<time>", never read again) and the user is told once.
//
// A pass (see PassThread) copies the account, client id and host at its start and works with
// that copy.
class UploadWorker : public PassThread
{
    Q_OBJECT

public:
    // A service reply as the pass reads it.
    struct Reply
    {
        int code = 0;
        QString memo;
    };

    // What one pass works with.
    struct Account
    {
        QString userCode;
        QString loginKey;
        QString clientId;
        QString host;
        QString port;
    };

    void setClientID(const QString &clientId);
    void setHost(const QString &host, const QString &port);

signals:
    // The row took the service's acceptance of its file (in this pass or, kept, in a later one).
    void uploadSucceed();
    // The row took a failure (or a submission the service turned down).
    void uploadFailed();
    void uploadProgressUpdated();
    // The service answered a submission that the row could not take; the worker keeps the answer
    // and stores it before it takes the row again.
    void uploadNotRecorded();
    // The same, but the answer could not be kept beside user.db either: it waits in memory, and
    // after an exit the record that its submission began holds the row back, never sent again.
    void uploadAnswerNotKept();
    // The kept outcomes could not be read whole: the rows left in an attempt, whose files are
    // named, are held back (state -3). Once for each such file.
    void answersUnreadable(const QStringList &fileNames);

protected:
    // login: whose login key the service calls carry; a module without client ids passes
    // clientIdRequired false.
    UploadWorker(const QString &moduleId, AccountLogin login, bool clientIdRequired,
                 QObject *parent);

    // The module's service steps, in the worker thread.
    virtual void useHost(const QString &host, const QString &port) = 0;
    // Passes with a code of 1 or more.
    virtual Reply checkFees(int count, const Account &account) = 0;
    // Passes with code 1.
    virtual Reply sendPack(const QString &packPath, const Account &account) = 0;
    // Passes with code 1; the merged file's handle goes to fileHash.
    virtual Reply mergePacks(const QString &lastPackPath, const Account &account,
                             QString *fileHash) = 0;
    // Submits the merged file; returns accepted(...) or refused(reply).
    virtual int submit(const QString &fileName, const QString &fileHash, const QString &fileType,
                       const QString &taskType, const QString &memo, const Account &account) = 0;

    // The outcomes of submit(): the row goes to state 3 with message and detail and keeps
    // the service's id and time of the task.
    int accepted(const QString &message, const QString &detail, const QString &serverId,
                 const QString &serverTime);
    // A submission the service turned down for good: state -1 with message and detail; the
    // service's id and time of the task are kept.
    int rejected(const QString &message, const QString &detail, const QString &serverId,
                 const QString &serverTime);
    // A refused step: state -4 with the reply's memo, -2 without a reply; a cancelled call is
    // an interruption (state 2). A submission without an answer is held back (state -3).
    int refused(const Reply &reply);

private:
    // What a row is to take at the end of its attempt.
    struct Outcome
    {
        int state = 0;
        QString message;
        QString detail;
        // The service's task id and time, given by a submission it answered.
        QString serverId;
        QString serverTime;
        // The service answered the submission: the file is with it.
        bool submitted = false;
        // The file the row queues, which the row must still hold to take the outcome.
        QString filePath;
        // The submission began: the outcome is kept until the row has it.
        bool began = false;
    };

    void runPass() final;
    // 1 submitted, 0 interrupted, -1 failed (m_outcome tells how), 2 the row was deleted, 3 its
    // progress, or the record that its submission begins, was not stored (the row left uploading).
    int uploadFile(int fileId, const QString &filePath, const QString &fileType,
                   const QString &taskType, const QString &memo, const Account &account);
    // Stores outcome in the row: 1 stored, 0 no row to take it (a submission's row gone), -1 not
    // stored.
    static int record(int fileId, const Outcome &outcome);
    // Stores the outcomes kept since an earlier pass or process; those stored are kept no more
    // and told, and leave the file in one write. False at the first that is not stored, or when
    // that write fails.
    bool recordKept();
    // Tells the row's recorded outcome: a submission's acceptance, or a failure.
    void tell(const Outcome &outcome);
    // Keeps the outcome of fileId's submission, or keeps it no more, in m_unrecorded and its
    // file; true once the file on the disk says so.
    bool keep(int fileId, const Outcome &outcome);
    bool drop(int fileId);
    // Reads the file of m_unrecorded at the first pass; false when the pass must end: the file
    // could not be read whole and the rows it may answer could not be held back, or there is no
    // user folder to keep it in.
    bool readKept();
    // Holds back the rows left in an attempt, whose answers the unreadable file at path may
    // hold, then puts the file aside and tells. False when the rows could not be held.
    bool holdUnreadable(const QString &path);
    // Writes m_unrecorded's file whole in one step (mode 0600), or removes it once empty; true
    // once done.
    bool writeKept() const;
    Account takeAccount();
    // Whether the queue row is still there, in that state: the user may delete rows of any
    // state while a pass runs.
    bool rowIn(int fileId, int state, const Account &account) const;

    const QString m_moduleID;
    const AccountLogin m_login;
    const bool m_clientIdRequired;

    QString m_clientID;
    QString m_host;
    QString m_port;

    // The outcome of the row in progress.
    Outcome m_outcome;
    // By file id, the outcomes of submissions that their rows did not take (see the class).
    // The pass's thread only: passes never overlap.
    QMap<int, Outcome> m_unrecorded;
    // m_unrecorded's file beside user.db; empty until the first pass has read it.
    QString m_keptPath;
};
