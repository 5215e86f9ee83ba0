#include <base/QtTranslations.h>

#include <TestBound.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Qt's own texts and dates in Chinese whatever the system's locale says.
class tst_QtTranslations : public QObject
{
    Q_OBJECT

private slots:
    void fileDialogDatesAreChinese_data();
    void fileDialogDatesAreChinese();
};

void tst_QtTranslations::fileDialogDatesAreChinese_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("chinese");

    QTest::newRow("LANG=C.UTF-8") << QStringList{"LANG=C.UTF-8"} << true;
    QTest::newRow("English dates asked for") << QStringList{"LANG=en_US.UTF-8", "LC_TIME=en_GB.UTF-8"} << true;
    // LC_ALL overrides every category: the user's explicit choice wins.
    QTest::newRow("LC_ALL of the user") << QStringList{"LANG=C.UTF-8", "LC_ALL=C.UTF-8"} << false;
}

void tst_QtTranslations::fileDialogDatesAreChinese()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, chinese);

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
    const QString date = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    if (chinese)
        QCOMPARE(date, QStringLiteral("2026/12/13 下午8:21"));
    else
        QVERIFY2(date.contains(QStringLiteral("20:21")) && !date.contains(QStringLiteral("午")), qPrintable(date));
}

QTEST_GUILESS_MAIN(tst_QtTranslations)
#include "tst_QtTranslations.moc"
