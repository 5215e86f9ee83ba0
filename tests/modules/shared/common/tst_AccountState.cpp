/*
 * Checks AccountState::admit, which returns whether an account state lets the caller go on. States
 * 1 to 3 return false after a message box titled "提示" with one text per state. States 0 and an
 * unknown 7 return true and show nothing. A DialogAnswerer records and answers each box so the
 * test does not block.
 */
#include <shared/common/AccountState.h>

#include <DialogAnswerer.h>
#include <WidgetTest.h>

#include <QWidget>
#include <QtTest>

class tst_AccountState : public QObject
{
    Q_OBJECT

private slots:
    void blockedStatesTellTheUser_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("signed out") << 1 << QStringLiteral("您现在还没有登录系统，请登录后再操作！");
        QTest::newRow("not opened") << 2 << QStringLiteral("此项服务尚未开通，请开通后再操作！");
        QTest::newRow("unreachable") << 3 << QStringLiteral("此项服务暂时无法连接，请稍候重试！");
    }

    void blockedStatesTellTheUser()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QWidget parent;
        DialogAnswerer answerer;
        // This is armed before admit is called, since the box it answers is opened inside that
        // call.
        answerer.pressButton(QDialogButtonBox::Ok);
        QVERIFY(!AccountState::admit(state, &parent));
        QCOMPARE(answerer.seenTitles(), QStringList{QStringLiteral("提示")});
        QCOMPARE(answerer.seenTexts(), QStringList{text});
    }

    void usableStatesPassSilently_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("usable") << 0;
        QTest::newRow("unknown") << 7;
    }

    void usableStatesPassSilently()
    {
        QFETCH(int, state);
        QWidget parent;
        DialogAnswerer answerer;
        QVERIFY(AccountState::admit(state, &parent));
        // Zero answers means no box was opened at all.
        QCOMPARE(answerer.answered(), 0);
    }
};

KOV_WIDGET_TEST_MAIN(tst_AccountState)
#include "tst_AccountState.moc"
