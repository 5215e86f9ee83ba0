/*
 * Checks that ReplyParams::pick maps each asked name found among a reply object's members to that
 * member's value as text. One test fixes which members count on a small object; the other runs a
 * few megabytes of members in a child process, where a pick that is not one pass runs past the
 * time limit.
 */
#include <soapcall/ReplyParams.h>

#include <ChildRow.h>
#include <HostileBodies.h>

#include <QtTest>

class tst_ReplyParams : public QObject
{
    Q_OBJECT

private slots:
    void picksNamedMembersAsText();
    void manyMembersArePickedInOnePass();
};

void tst_ReplyParams::picksNamedMembersAsText()
{
    const ReplyValue value = ReplyValue::fromText(
        R"({"srvStatus":1,"other":"x","minClientVer":"2.0","SRVSTATUS":"case","heartBeatTime":null})");
    // "SRVSTATUS" differs only in case and is not taken; usrPayUrl is absent and gets no key.
    const QMap<QString, QString> params =
        ReplyParams::pick(value.members(), {"srvStatus", "minClientVer", "heartBeatTime", "usrPayUrl"});
    const QMap<QString, QString> expected{
        {"srvStatus", "1"}, {"minClientVer", "2.0"}, {"heartBeatTime", "null"}};
    QCOMPARE(params, expected);
}

// Every member of a few megabytes is checked against the names once.
void tst_ReplyParams::manyMembersArePickedInOnePass()
{
    KOV_RUN_ROW_IN_CHILD(400);
    const int count = 400000;
    const ReplyValue value =
        ReplyValue::fromText(QString::fromUtf8(HostileBodies::text(HostileBodies::ManyMembers, count)));
    QStringList names;
    // Every even index as seven zero-padded digits, e.g. k0000002, asks for half the members.
    for (int i = 0; i < count; i += 2)
        names << QString("k%1").arg(i, 7, 10, QChar('0'));
    const QMap<QString, QString> params = ReplyParams::pick(value.members(), names);
    QCOMPARE(params.size(), count / 2);
    QCOMPARE(params.value("k0399998"), QString("1"));
}

QTEST_GUILESS_MAIN(tst_ReplyParams)
#include "tst_ReplyParams.moc"
