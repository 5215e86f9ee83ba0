/*
 * Checks that ServerMessage shows service text as its own characters. toolTip must return plain
 * text untouched, and turn text that Qt would read as markup into rich text with the same
 * characters and no link or picture. critical must show the text exactly as given, which
 * DialogAnswerer captures and RichTextCheck inspects. plain must make labels render markup set
 * later as text.
 */
#include <shared/common/ServerMessage.h>

#include <DialogAnswerer.h>
#include <HostileValues.h>
#include <RichTextCheck.h>
#include <WidgetTest.h>

#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

// Service text through the shared helper: shown with its own characters, never as markup.
class tst_ServerMessage : public QObject
{
    Q_OBJECT

private slots:
    void toolTipShowsTheServiceCharacters_data();
    void toolTipShowsTheServiceCharacters();
    void messageBoxShowsPlainText();
    void plainLabelsShowMarkupAsText();
};

void tst_ServerMessage::toolTipShowsTheServiceCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unchanged");
    QTest::newRow("plain") << QStringLiteral("批次：B1") << true;
    // Expected unchanged: the markup comes after the first line break, and Qt::mightBeRichText
    // only looks at the first line, so a tool tip already shows it as written.
    QTest::newRow("lines") << QStringLiteral("文件：a.txt\r\n备注：<b>x</b>") << true;
    QTest::newRow("markup") << HostileValues::memo() << false;
    QTest::newRow("markup on the first of two lines") << HostileValues::memo() + QStringLiteral("\nnext") << false;
    QTest::newRow("less-than sign") << QStringLiteral("a < b") << true;
}

void tst_ServerMessage::toolTipShowsTheServiceCharacters()
{
    QFETCH(QString, text);
    QFETCH(bool, unchanged);
    const QString tip = ServerMessage::toolTip(text);
    QCOMPARE(tip == text, unchanged);
    if (unchanged)
        return;
    // As QToolTip renders it: rich text, holding the characters and no link or picture.
    QVERIFY(Qt::mightBeRichText(tip));
    QTextDocument document;
    document.setHtml(tip);
    // Both sides are simplified, with the input's line breaks turned into spaces, so only the
    // characters are compared and not how the rich form breaks lines.
    QCOMPARE(document.toPlainText().simplified(), QString(text).replace('\n', ' ').simplified());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            QVERIFY(!it.fragment().charFormat().isAnchor());
            QVERIFY(!it.fragment().charFormat().isImageFormat());
        }
    }
}

void tst_ServerMessage::messageBoxShowsPlainText()
{
    RichTextCheck check;
    DialogAnswerer answerer;
    check.watch(answerer);
    answerer.pressButton(QDialogButtonBox::Ok);
    ServerMessage::critical(nullptr, QStringLiteral("提示"), HostileValues::memo());
    QCOMPARE(answerer.seenTexts(), QStringList{HostileValues::memo()});
    QCOMPARE(check.findings(), QStringList());
}

void tst_ServerMessage::plainLabelsShowMarkupAsText()
{
    QWidget form;
    auto *label = new QLabel(&form);
    ServerMessage::plain({label});
    label->setText(HostileValues::memo());
    form.show();
    QCOMPARE(RichTextCheck().offenders(&form), QStringList());
    // Going back to AutoText makes the same label an offender, which shows that the empty result
    // above came from plain.
    label->setTextFormat(Qt::AutoText);
    QCOMPARE(RichTextCheck().offenders(&form).size(), 1);
}

KOV_WIDGET_TEST_MAIN(tst_ServerMessage)
#include "tst_ServerMessage.moc"
