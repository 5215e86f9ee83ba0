/*
 * Exercises the upload queue functions of KOVDataBase against the user.FILE_UPLOAD table reached
 * through DbTestFixture. initTestCase opens the fixture once, and init empties the table before
 * every test function and data row, so each case sees only the rows it arranges itself. Rows are
 * stored through addFileUpload by way of addRow, changed through the update, delete and clear
 * calls, and read back through getAllUpload (via row) or plain SQL. A queue is named by module id,
 * client id and user code, and several cases check that a call reaches only the queue it names.
 */
#include "DbTestFixture.h"
#include "SqlTestHelpers.h"

#include <database/KOVDataBase.h>
#include <database/RowMapReader.h>

#include <QtTest>

#include <memory>

class tst_KOVDataBaseUpload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void newRowReadsDefaults();
    void queueFilterIsExact_data();
    void queueFilterIsExact();
    void lastDeliveredRowComesFirst();
    void percentReadsAsStoredNumber_data();
    void percentReadsAsStoredNumber();
    void stateForms();
    void serverInfo();
    void unknownFileIdChangesNothing();
    void deleteAndClear();
    void markOutdated_data();
    void markOutdated();
    void interruptedUploadsPutBack();

private:
    static int addRow(const QString &module, const QString &client, const QString &user,
                      const QString &name);
    static QMap<QString, QString> row(int fileId);

    // Created once in initTestCase and kept until the test object is destroyed; row and
    // markOutdated query the default connection through QSqlDatabase::database().
    std::unique_ptr<DbTestFixture> m_fixture;
};

void tst_KOVDataBaseUpload::initTestCase()
{
    m_fixture = std::make_unique<DbTestFixture>();
    QVERIFY(m_fixture->isOpen());
}

void tst_KOVDataBaseUpload::init()
{
    // Runs before each test function and before each data row, so filter results and the counts
    // checked in deleteAndClear and markOutdated see only the current case's rows.
    QVERIFY(SqlTest::exec(QStringLiteral("delete from user.FILE_UPLOAD")));
}

int tst_KOVDataBaseUpload::addRow(const QString &module, const QString &client,
                                  const QString &user, const QString &name)
{
    // Every arranged row gets path "/tmp/" plus its name, file type "1", task type "1" and memo
    // "memo"; a return other than 0 is recorded as a failure, since every test treats 0 as
    // success.
    if (KOVDataBase::addFileUpload(module, client, user, name, QStringLiteral("/tmp/") + name,
                                   QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("memo")) != 0)
        QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
    // Takes the largest FILE_ID as the id of the row just added, which holds only while each
    // insert gets a higher id than the rows before it.
    return SqlTest::value(QStringLiteral("select max(FILE_ID) from user.FILE_UPLOAD")).toInt();
}

// The row of fileId as getAllUpload returns it (looked up in its own queue).
QMap<QString, QString> tst_KOVDataBaseUpload::row(int fileId)
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral(
        "select MODULE_ID, CLIENT_ID, USER_CODE from user.FILE_UPLOAD where FILE_ID = ?"));
    query.addBindValue(fileId);
    // An id with no row gives an empty map, so value() on it yields empty strings.
    if (!query.exec() || !query.next())
        return {};
    // The queue is read with the row's own module, client and user, so the row is found however
    // those were set; the rows are then keyed by their fileid text.
    const auto rows = SqlTest::rowsBy(
        KOVDataBase::getAllUpload(query.value(0).toString(), query.value(1).toString(),
                                  query.value(2).toString()),
        QStringLiteral("fileid"));
    return rows.value(QString::number(fileId));
}

// One stored row reads back with 15 keys: the five values passed in, uploadstate, optstatus and
// isverify at "0", six empty fields, and fileid. Module, client and user are not among the keys.
void tst_KOVDataBaseUpload::newRowReadsDefaults()
{
    QCOMPARE(KOVDataBase::addFileUpload(QStringLiteral("bzjc"), QStringLiteral("c1"), QStringLiteral("u1"),
                                        QStringLiteral("a.txt"), QStringLiteral("/home/u/a.txt"),
                                        QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("备注")), 0);
    const QMultiMap<QString, QString> map = KOVDataBase::getAllUpload(
        QStringLiteral("bzjc"), QStringLiteral("c1"), QStringLiteral("u1"));
    QCOMPARE(RowMapReader::rowCount(map), 1);
    QCOMPARE(map.uniqueKeys().size(), 15);

    const QMap<QString, QString> expected{
        {QStringLiteral("filename"), QStringLiteral("a.txt")},
        {QStringLiteral("filepath"), QStringLiteral("/home/u/a.txt")},
        {QStringLiteral("filetype"), QStringLiteral("2")},
        {QStringLiteral("tasktype"), QStringLiteral("1")},
        {QStringLiteral("memo"), QStringLiteral("备注")},
        {QStringLiteral("uploadstate"), QStringLiteral("0")},
        {QStringLiteral("optstatus"), QStringLiteral("0")},
        {QStringLiteral("isverify"), QStringLiteral("0")},
        {QStringLiteral("rtnmsg"), QString()},
        {QStringLiteral("rtndetail"), QString()},
        {QStringLiteral("percent"), QString()},
        {QStringLiteral("srvfid"), QString()},
        {QStringLiteral("srvrtime"), QString()},
        {QStringLiteral("tftime"), QString()},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(map.value(it.key()), it.value());
    QVERIFY(map.value(QStringLiteral("fileid")).toInt() > 0);
}

// Each data row names the queue to ask for and the sorted file names expected back from the six
// rows that queueFilterIsExact stores.
void tst_KOVDataBaseUpload::queueFilterIsExact_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("number check, provider 1") << "bzjc" << "c1" << "u1" << QStringList{"b1"};
    QTest::newRow("number check, provider 2") << "bzjc" << "c2" << "u1" << QStringList{"b2"};
    QTest::newRow("quick check") << "shkj" << "" << "u1" << QStringList{"s1", "s2"};
    QTest::newRow("quick check, other user") << "shkj" << "" << "u2" << QStringList{"s3"};
    QTest::newRow("anti-abuse") << "wool" << "" << "u1" << QStringList{"w1"};
    // The last four rows show that matching is exact: "c1" does not match an empty client id,
    // "BZJC" does not match "bzjc", "u" does not match "u1", and "sh" does not match "shkj".
    QTest::newRow("quick check under a client id") << "shkj" << "c1" << "u1" << QStringList{};
    QTest::newRow("module id in capitals") << "BZJC" << "c1" << "u1" << QStringList{};
    QTest::newRow("user code prefix") << "bzjc" << "c1" << "u" << QStringList{};
    QTest::newRow("unknown module") << "sh" << "" << "u1" << QStringList{};
}

void tst_KOVDataBaseUpload::queueFilterIsExact()
{
    QFETCH(QString, module);
    QFETCH(QString, client);
    QFETCH(QString, user);
    QFETCH(QStringList, names);

    addRow("bzjc", "c1", "u1", "b1");
    addRow("bzjc", "c2", "u1", "b2");
    addRow("shkj", "", "u1", "s1");
    addRow("shkj", "", "u1", "s2");
    addRow("shkj", "", "u2", "s3");
    addRow("wool", "", "u1", "w1");

    QStringList found = KOVDataBase::getAllUpload(module, client, user)
                            .values(QStringLiteral("filename"));
    // Sorted so that only which rows come back is checked, not their order.
    found.sort();
    QCOMPARE(found, names);
}

// Expects the fileid values and the filename values both to list the later row first and to stay
// aligned position by position.
void tst_KOVDataBaseUpload::lastDeliveredRowComesFirst()
{
    const int first = addRow("wool", "", "u1", "first");
    const int second = addRow("wool", "", "u1", "second");
    const QMultiMap<QString, QString> map = KOVDataBase::getAllUpload("wool", "", "u1");
    QCOMPARE(map.values(QStringLiteral("fileid")),
             (QStringList{QString::number(second), QString::number(first)}));
    QCOMPARE(map.values(QStringLiteral("filename")), (QStringList{"second", "first"}));
}

// A stored double reads back without a trailing ".0": 50.0 gives "50", 12.5 gives "12.5".
void tst_KOVDataBaseUpload::percentReadsAsStoredNumber_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 50.0 << "50";
    QTest::newRow("full") << 100.0 << "100";
    QTest::newRow("fraction") << 12.5 << "12.5";
}

void tst_KOVDataBaseUpload::percentReadsAsStoredNumber()
{
    QFETCH(double, percent);
    QFETCH(QString, text);
    const int id = addRow("bzjc", "c1", "u1", "p");
    QCOMPARE(KOVDataBase::updateFileUploadPercent(id, percent), 0);
    QCOMPARE(row(id).value("percent"), text);
}

void tst_KOVDataBaseUpload::stateForms()
{
    const int id = addRow("shkj", "", "u1", "f");
    // The long form sets state, message and detail together; -4 shows that a negative state is
    // stored as given.
    QCOMPARE(KOVDataBase::updateFileUploadState(id, -4, "refused", "memo of the service"), 0);
    QMap<QString, QString> r = row(id);
    QCOMPARE(r.value("uploadstate"), QStringLiteral("-4"));
    QCOMPARE(r.value("rtnmsg"), QStringLiteral("refused"));
    QCOMPARE(r.value("rtndetail"), QStringLiteral("memo of the service"));

    // The short form keeps the message and the detail.
    QCOMPARE(KOVDataBase::updateFileUploadState(id, 2), 0);
    r = row(id);
    QCOMPARE(r.value("uploadstate"), QStringLiteral("2"));
    QCOMPARE(r.value("rtnmsg"), QStringLiteral("refused"));
    QCOMPARE(r.value("rtndetail"), QStringLiteral("memo of the service"));

    // The long form overwrites both, also with empty texts.
    QCOMPARE(KOVDataBase::updateFileUploadState(id, 1, QString(), QString()), 0);
    r = row(id);
    QCOMPARE(r.value("uploadstate"), QStringLiteral("1"));
    QCOMPARE(r.value("rtnmsg"), QString());
    QCOMPARE(r.value("rtndetail"), QString());
}

// Setting the server id and time leaves the upload state at its default of 0.
void tst_KOVDataBaseUpload::serverInfo()
{
    const int id = addRow("bzjc", "c1", "u1", "f");
    QCOMPARE(KOVDataBase::updateFileUploadSrvInfo(id, "880011", "2021-03-04 05:06:07"), 0);
    const QMap<QString, QString> r = row(id);
    QCOMPARE(r.value("srvfid"), QStringLiteral("880011"));
    QCOMPARE(r.value("srvrtime"), QStringLiteral("2021-03-04 05:06:07"));
    QCOMPARE(r.value("uploadstate"), QStringLiteral("0"));
}

void tst_KOVDataBaseUpload::unknownFileIdChangesNothing()
{
    const int id = addRow("bzjc", "c1", "u1", "f");
    const QMultiMap<QString, QString> before = KOVDataBase::getAllUpload("bzjc", "c1", "u1");
    // init emptied the table and only one row exists here, so this id matches no row.
    const int missing = id + 1000;
    // Every call on a missing id still returns 0, so a return of 0 does not mean that a row
    // changed; the queue must read exactly as before.
    QCOMPARE(KOVDataBase::updateFileUploadState(missing, 3, "m", "d"), 0);
    QCOMPARE(KOVDataBase::updateFileUploadState(missing, 3), 0);
    QCOMPARE(KOVDataBase::updateFileUploadSrvInfo(missing, "1", "t"), 0);
    QCOMPARE(KOVDataBase::updateFileUploadPercent(missing, 10), 0);
    QCOMPARE(KOVDataBase::deleteFileByFileID(missing), 0);
    QCOMPARE(KOVDataBase::getAllUpload("bzjc", "c1", "u1"), before);
}

void tst_KOVDataBaseUpload::deleteAndClear()
{
    const int gone = addRow("wool", "", "u1", "gone");
    addRow("wool", "", "u1", "kept");
    QCOMPARE(KOVDataBase::deleteFileByFileID(gone), 0);
    QCOMPARE(KOVDataBase::getAllUpload("wool", "", "u1").values("filename"),
             QStringList{"kept"});

    const int q1 = addRow("bzjc", "c1", "u1", "q1");
    const int q2 = addRow("bzjc", "c1", "u1", "q2");
    QCOMPARE(KOVDataBase::updateFileUploadState(q1, 3), 0);
    QCOMPARE(KOVDataBase::updateFileUploadState(q2, -2), 0);
    addRow("bzjc", "c2", "u1", "other client");
    addRow("bzjc", "c1", "u2", "other user");
    addRow("shkj", "c1", "u1", "other module");
    // Clearing removes every row of the exact queue whatever its state (q1 at 3, q2 at -2); the
    // four rows left are "kept" and the three rows of another client, user or module.
    QCOMPARE(KOVDataBase::clearFileUpload("bzjc", "c1", "u1"), 0);
    QVERIFY(KOVDataBase::getAllUpload("bzjc", "c1", "u1").isEmpty());
    QCOMPARE(SqlTest::value("select count(*) from user.FILE_UPLOAD").toInt(), 4);
}

// The rows that markOutdated stores in queue bzjc/c1/u1 are four in state 3 (server ids 101, 102
// and 103, and one without an id), one in state -1 and one in state 0, plus state-3 rows in other
// queues. An empty list marks all four state-3 rows of the queue; a list marks only its state-3
// rows whose server id is absent from the list, so the row without an id is then left alone. For
// example {"101", "103"} marks only "up 102".
void tst_KOVDataBaseUpload::markOutdated_data()
{
    QTest::addColumn<QStringList>("serverIds");
    QTest::addColumn<QStringList>("marked"); // file names whose OPT_STATUS becomes -1

    QTest::newRow("empty list") << QStringList{}
                                << QStringList{"up 101", "up 102", "up 103", "up no id"};
    QTest::newRow("list") << QStringList{"101", "103"} << QStringList{"up 102"};
    QTest::newRow("unknown ids") << QStringList{"9"}
                                 << QStringList{"up 101", "up 102", "up 103"};

    QStringList many;
    // A long list in which only 101 and 102 match stored rows, so "up 103" alone is marked.
    for (int i = 0; i < 1500; ++i)
        many.append(QString::number(100000 + i));
    many.append({"101", "102"});
    QTest::newRow("1,500 ids") << many << QStringList{"up 103"};

    // A quote in an id changes nothing of the statement.
    QTest::newRow("quoted id") << QStringList{"101", "0') or ('1'='1"}
                               << QStringList{"up 102", "up 103"};
}

void tst_KOVDataBaseUpload::markOutdated()
{
    QFETCH(QStringList, serverIds);
    QFETCH(QStringList, marked);

    const auto uploaded = [this](const QString &module, const QString &name,
                                 const QString &serverId, int state) {
        const int id = addRow(module, "c1", "u1", name);
        // Rows given no server id skip updateFileUploadSrvInfo, so their server id stays unset.
        if (!serverId.isEmpty())
            QCOMPARE(KOVDataBase::updateFileUploadSrvInfo(id, serverId, "t"), 0);
        QCOMPARE(KOVDataBase::updateFileUploadState(id, state), 0);
    };
    uploaded("bzjc", "up 101", "101", 3);
    uploaded("bzjc", "up 102", "102", 3);
    uploaded("bzjc", "up 103", "103", 3);
    uploaded("bzjc", "up no id", QString(), 3);
    uploaded("bzjc", "failed 104", "104", -1);
    uploaded("bzjc", "queued", QString(), 0);
    uploaded("wool", "other module 105", "105", 3);
    const int otherClient = addRow("bzjc", "c2", "u1", "other client");
    QCOMPARE(KOVDataBase::updateFileUploadState(otherClient, 3), 0);
    const int otherUser = addRow("bzjc", "c1", "u2", "other user");
    QCOMPARE(KOVDataBase::updateFileUploadState(otherUser, 3), 0);

    QCOMPARE(KOVDataBase::updateFileUploadOutdateDataBySrvIDs("bzjc", "c1", "u1", serverIds), 0);

    QStringList found;
    QSqlQuery query(QSqlDatabase::database());
    QVERIFY(query.exec("select FILE_NAME from user.FILE_UPLOAD where OPT_STATUS = '-1'"));
    while (query.next())
        found.append(query.value(0).toString());
    found.sort();
    marked.sort();
    QCOMPARE(found, marked);
    // Seven rows through uploaded plus the two added directly: marking changes rows and never
    // removes them.
    QCOMPARE(SqlTest::value("select count(*) from user.FILE_UPLOAD").toInt(), 9);
}

// updateFileUploadInterrupted returns how many rows it changed: in queue bzjc/c1/u1 only "cut" and
// "sent" are in state 1, so it returns 2. A row with no server id goes back to 2 and one with a
// server id goes to 3; rows in other states or other queues, including an empty client id, keep
// their state.
void tst_KOVDataBaseUpload::interruptedUploadsPutBack()
{
    const auto withState = [](const QString &module, const QString &client, const QString &user,
                              const QString &name, int state, const QString &serverId) {
        const int id = addRow(module, client, user, name);
        // Each state is set with the message "msg " plus the name, so the loop below can check
        // that the call leaves every row's message untouched.
        if ((!serverId.isEmpty() && KOVDataBase::updateFileUploadSrvInfo(id, serverId, "t") != 0)
            || KOVDataBase::updateFileUploadState(id, state, "msg " + name, "detail") != 0)
            QTest::qFail("an arrangement was not stored", __FILE__, __LINE__);
        return id;
    };
    const int cut = withState("bzjc", "c1", "u1", "cut", 1, QString());
    const int sent = withState("bzjc", "c1", "u1", "sent", 1, "501");
    const int queued = withState("bzjc", "c1", "u1", "queued", 0, QString());
    const int again = withState("bzjc", "c1", "u1", "again", 2, QString());
    const int done = withState("bzjc", "c1", "u1", "done", 3, "502");
    const int failed = withState("bzjc", "c1", "u1", "failed", -2, QString());
    const int otherModule = withState("wool", "c1", "u1", "other module", 1, QString());
    const int otherClient = withState("bzjc", "c2", "u1", "other client", 1, QString());
    const int otherUser = withState("bzjc", "c1", "u2", "other user", 1, "503");
    const int noClient = withState("bzjc", "", "u1", "no client", 1, QString());

    QCOMPARE(KOVDataBase::updateFileUploadInterrupted("bzjc", "c1", "u1"), 2);

    const QMap<int, QString> expected{{cut, "2"},         {sent, "3"},        {queued, "0"},
                                      {again, "2"},       {done, "3"},        {failed, "-2"},
                                      {otherModule, "1"}, {otherClient, "1"}, {otherUser, "1"},
                                      {noClient, "1"}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QMap<QString, QString> stored = row(it.key());
        QCOMPARE(stored.value("uploadstate"), it.value());
        QCOMPARE(stored.value("rtnmsg"), "msg " + stored.value("filename"));
    }
    // The server id of a row moved to state 3 is kept as well.
    QCOMPARE(row(sent).value("srvfid"), QStringLiteral("501"));

    // Nothing left in state 1 of that queue: a second call puts nothing back.
    QCOMPARE(KOVDataBase::updateFileUploadInterrupted("bzjc", "c1", "u1"), 0);
}

// Builds a QCoreApplication without a GUI and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_KOVDataBaseUpload)
#include "tst_KOVDataBaseUpload.moc"
