#include <shared/quickcheck/DialogSubmitResponseDetail.h>

#include <WidgetTest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QTextBrowser>

class tst_DialogSubmitResponseDetail : public QObject
{
    Q_OBJECT

private slots:
    void answerIsRead_data();
    void answerIsRead();

private:
    static QString text(const DialogSubmitResponseDetail &dialog, const char *name)
    {
        return dialog.findChild<QLabel *>(QLatin1String(name))->text();
    }
};

void tst_DialogSubmitResponseDetail::answerIsRead_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("labels"); // date, time, valid, invalid, limited, result
    QTest::addColumn<QStringList>("filtered");
    const QString first = QStringLiteral("[2024-05-06 10:11:12] 提交成功[x]");
    QTest::newRow("real breaks") << first + QStringLiteral("\r\n有效 100 无效 2 限制 3\r\n13800000000\r\n13900000000")
                                 << QStringList{"2024-05-06", "10:11:12", "100", "2", "3", "提交成功"}
                                 << QStringList{"13800000000", "13900000000"};
    QTest::newRow("escaped breaks") << first + QStringLiteral("\\r\\n有效 100 无效 2 限制 3")
                                    << QStringList{"2024-05-06", "10:11:12", "100", "2", "3", "提交成功"}
                                    << QStringList();
    QTest::newRow("two counts") << first + QStringLiteral("\r\n120 3")
                                << QStringList{"2024-05-06", "10:11:12", "120", "0", "0", "提交成功"} << QStringList();
}

void tst_DialogSubmitResponseDetail::answerIsRead()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, filtered);
    DialogSubmitResponseDetail dialog;
    dialog.setResponse(answer);
    const QStringList shown{text(dialog, "labelDate"),       text(dialog, "labelTime"),
                            text(dialog, "labelTotalValid"), text(dialog, "labelTotalInvalid"),
                            text(dialog, "labelBlack"),      text(dialog, "labelResult")};
    QCOMPARE(shown, labels);
    const QString browser = dialog.findChild<QTextBrowser *>()->toPlainText();
    QCOMPARE(browser.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts), filtered);
}

KOV_WIDGET_TEST_MAIN(tst_DialogSubmitResponseDetail)
#include "tst_DialogSubmitResponseDetail.moc"
