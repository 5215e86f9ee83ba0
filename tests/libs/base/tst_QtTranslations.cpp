#include <base/QtTranslations.h>

#include <TestBound.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Qt's own texts and dates in Chinese whatever the system's locale says, while the C library
// and every program the client starts keep the locale the user set.
class tst_QtTranslations : public QObject
{
    Q_OBJECT

private slots:
    void fileDialogDatesAreChineseAndChildrenKeepTheLocale_data();
    void fileDialogDatesAreChineseAndChildrenKeepTheLocale();
};

void tst_QtTranslations::fileDialogDatesAreChineseAndChildrenKeepTheLocale_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("chinese");
    QTest::addColumn<QString>("childTime");
    QTest::addColumn<QString>("characterType");

    // zh_CN.UTF-8 need not be installed: the C library's locale must not fall back to "C"
    // because of it. Where the user's own locale is not installed either, the C library's
    // fallback is the machine's business ("" leaves it unchecked).
    QTest::newRow("LANG=C.UTF-8") << QStringList{"LANG=C.UTF-8"} << true << "-" << "C.UTF-8";
    QTest::newRow("LC_TIME of the user") << QStringList{"LANG=C.UTF-8", "LC_TIME=C.UTF-8"} << true
                                         << "C.UTF-8" << "C.UTF-8";
    QTest::newRow("English dates asked for") << QStringList{"LANG=en_US.UTF-8", "LC_TIME=en_GB.UTF-8"}
                                             << true << "en_GB.UTF-8" << "";
    // LC_ALL overrides every category: the user's explicit choice wins.
    QTest::newRow("LC_ALL of the user") << QStringList{"LANG=C.UTF-8", "LC_ALL=C.UTF-8"} << false << "-"
                                        << "C.UTF-8";
}

void tst_QtTranslations::fileDialogDatesAreChineseAndChildrenKeepTheLocale()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, chinese);
    QFETCH(QString, childTime);
    QFETCH(QString, characterType);

    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("号码.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(20, 21)), QFileDevice::FileModificationTime));
    file.close();

    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANG", "LANGUAGE", "LC_ALL", "LC_TIME", "LC_MESSAGES"})
        variables.remove(QLatin1String(name));
    for (const QString &variable : qAsConst(environment))
        variables.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess probe;
    probe.setProcessEnvironment(variables);
    probe.start(QStringLiteral(KOV_DATE_PROBE), {folder.path()});
    QVERIFY(TestBound::waitForProcess(probe, QStringLiteral("the date probe")));
    QCOMPARE(probe.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(1), childTime);
    if (!characterType.isEmpty())
        QCOMPARE(lines.at(2), characterType);
    const QString date = lines.at(0);
    if (chinese)
        QCOMPARE(date, QStringLiteral("2026/12/13 下午8:21"));
    else
        QVERIFY2(date.contains(QStringLiteral("20:21")) && !date.contains(QStringLiteral("午")), qPrintable(date));
}

QTEST_GUILESS_MAIN(tst_QtTranslations)
#include "tst_QtTranslations.moc"
