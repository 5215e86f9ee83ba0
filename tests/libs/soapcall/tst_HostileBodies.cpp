#include <soapcall/SoapCall.h>
#include <soapcall/SoapLimits.h>

#include <base/XmlBounds.h>

#include <ChildRow.h>
#include <DebugCapture.h>
#include <HostileBodies.h>
#include <ScopedEnvironment.h>
#include <SoapTestServer.h>
#include <TestBound.h>

#include <QtTest>

#include <limits>
#include <optional>

using namespace HostileBodies;

namespace {

// The deadline of a call that must end by what its answer is, however slowly a loaded machine
// sends and reads it: past the test's bound, in place of the lowered one of hostile tests.
QByteArray deadlinePastTheBound()
{
    return QByteArray::number(TestBound::pastTheBoundMs());
}

} // namespace

// Every hostile body a path can put in place of a SOAP answer, through the one reader of the
// answers of every service.
class tst_HostileBodies : public QObject
{
    Q_OBJECT

private slots:
    void answerEndsAsAFailedCall_data();
    void answerEndsAsAFailedCall();
    void answerWithinTheBoundsIsRead_data();
    void answerWithinTheBoundsIsRead();
    void faultOfTheLongestDetailKeepsItsFaultString();
};

void tst_HostileBodies::answerEndsAsAFailedCall_data()
{
    QTest::addColumn<QString>("fault");
    addColumn();
    addRows(QString(), {Nested, QuadraticEntity, ExternalEntity}, QStringLiteral("XML refused"));
    // The DOM parser refuses it, in one pass as the check does.
    addRows(QString(), {EncodingWords}, QStringLiteral("XML parse error"));
    addRows(QString(), {Endless, OverCap}, QStringLiteral("reply longer than"));
    addRows(QString(), {Trickled}, QStringLiteral("no complete reply within"));
    // The DOM parser would read these: the fault naming the limit shows they never reach it.
    addRows(QString(), {WideElement},
            QStringLiteral("XML refused: an element with more than %1 attributes")
                .arg(XmlBounds::MaxAttributes));
    addRows(QString(), {ManyElements},
            QStringLiteral("XML refused: more than %1 nodes").arg(XmlBounds::MaxNodes));
    addRows(QString(), {GzipBomb}, QStringLiteral("reply in content encoding gzip"));
    addRows(QString(), {DeflateBomb}, QStringLiteral("reply in content encoding deflate"));
}

void tst_HostileBodies::answerEndsAsAFailedCall()
{
    KOV_RUN_ROW_IN_CHILD(400);
    QFETCH(QString, fault);
    QFETCH(int, body);

    // The lowered cap of hostile tests would end the call before its megabytes are read; the
    // many elements and the long declaration must meet the reader, under the cap of a real call.
    std::optional<ScopedEnvironment> cap;
    if (body == ManyElements || body == EncodingWords)
        cap.emplace(SoapLimits::ReplyCapVariable, QByteArray());
    // Only the trickled body ends at the deadline.
    const ScopedEnvironment deadline(SoapLimits::DeadlineVariable,
                                     body == Trickled ? qgetenv(SoapLimits::DeadlineVariable) : deadlinePastTheBound());

    SoapTestServer server;
    const QString method = QStringLiteral("GetSysParam");
    if (body == Endless)
        server.answerOversized(method, std::numeric_limits<qint64>::max());
    else if (body == Trickled)
        server.answerTrickle(method, QString(64 * 1024, QLatin1Char('x')), 50);
    else if (body == GzipBomb || body == DeflateBomb)
        server.answerEncoded(method, contentEncoding(Body(body)), compressionBomb(Body(body)));
    else if (body == OverCap)
        server.answerHttp(method, 200, "text/xml", QByteArray(int(SoapLimits::replyCap()) + 1, ' '));
    else
        server.answerHttp(method, 200, "text/xml; charset=utf-8", xml(Body(body), SoapAnswer));

    DebugCapture debug;
    SoapCall call(QStringLiteral("127.0.0.1"), server.port());
    QCOMPARE(call.call(method, {}), QString());
    // The call failed as a network or a format failure does: one line says why.
    QCOMPARE(debug.lines().size(), 1);
    QVERIFY2(debug.lines().first().contains(fault), qPrintable(debug.lines().first()));
}

void tst_HostileBodies::answerWithinTheBoundsIsRead_data()
{
    addColumn();
    addRows(QString(), {AtTheLimits, UndeclaredPrefix, UnknownEncoding, XGbkEncoding});
}

void tst_HostileBodies::answerWithinTheBoundsIsRead()
{
    KOV_RUN_ROW_IN_CHILD(400);
    QFETCH(int, body);
    const ScopedEnvironment deadline(SoapLimits::DeadlineVariable, deadlinePastTheBound());

    SoapTestServer server;
    const QString method = QStringLiteral("GetSysParam");
    server.answerHttp(method, 200, "text/xml; charset=utf-8", xml(Body(body), SoapAnswer, "{\"code\":1}"));

    DebugCapture debug;
    SoapCall call(QStringLiteral("127.0.0.1"), server.port());
    QCOMPARE(call.call(method, {}), QStringLiteral("{\"code\":1}"));
    QCOMPARE(debug.lines(), QStringList());
}

// A fault of a stack trace of 10,000 frames is read: its fault string is what the call logs.
void tst_HostileBodies::faultOfTheLongestDetailKeepsItsFaultString()
{
    const ScopedEnvironment deadline(SoapLimits::DeadlineVariable, deadlinePastTheBound());
    SoapTestServer server;
    const QString method = QStringLiteral("GetSysParam");
    server.answerHttp(method, 500, "text/xml; charset=utf-8", xml(LongestLists, SoapAnswer, "quota exceeded"));

    DebugCapture debug;
    SoapCall call(QStringLiteral("127.0.0.1"), server.port());
    QCOMPARE(call.call(method, {}), QString());
    QCOMPARE(debug.lines(), QStringList{QStringLiteral("\"quota exceeded\"")});
}

QTEST_GUILESS_MAIN(tst_HostileBodies)
#include "tst_HostileBodies.moc"
