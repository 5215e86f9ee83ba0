/*
 * Tests the four-digit check code and the label that draws it. ValidateCode::fromSeed is run over
 * every seed a clock reading can give, and once more to show that equal seeds give equal codes.
 * XValidateLabel is then shown and resized. The label tests check three things: that a resize
 * draws a new code, that the five noise lines' ends stay five pixels inside the widget, and that a
 * label too small for that margin draws no lines but still shows four digits. QTest::qWait calls
 * space the draws apart so that each one reads a different millisecond.
 */
#include <user/ValidateCode.h>
#include <user/XValidateLabel.h>

#include <WidgetTest.h>

#include <QRegularExpression>
#include <QtTest>

class tst_XValidateLabel : public QObject
{
    Q_OBJECT

private slots:
    void codesAreFourDigitsAndNeverAllNines();
    void equalSeedsGiveEqualCodes();
    void resizeDrawsANewCode();
    void lineEndsLieFivePixelsInside();
    void tinyLabelHasNoLines();
};

void tst_XValidateLabel::codesAreFourDigitsAndNeverAllNines()
{
    // Anchored at both ends, so "123", "12345" or a code with a space fails, and only exactly four
    // digits pass.
    const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
    // Every seed the clock can give: second x 1000 + millisecond.
    QSet<QString> seen;
    // The set gathers every code drawn, so the check after the loop can look for at least one code
    // that kept its leading zero.
    for (quint32 seed = 0; seed < 60000; ++seed) {
        const QString code = ValidateCode::fromSeed(seed);
        QVERIFY2(fourDigits.match(code).hasMatch(), qPrintable(code));
        // No seed in the whole range may give the all-nines code.
        QVERIFY(code != QLatin1String("9999"));
        seen.insert(code);
    }
    // Leading zeros are kept.
    QVERIFY(std::any_of(seen.cbegin(), seen.cend(),
                        [](const QString &code) { return code.startsWith(QLatin1Char('0')); }));
}

void tst_XValidateLabel::equalSeedsGiveEqualCodes()
{
    // Seed 12345 is second 12, millisecond 345; fromSeed must be a pure function of its seed.
    QCOMPARE(ValidateCode::fromSeed(12345), ValidateCode::fromSeed(12345));
}

void tst_XValidateLabel::resizeDrawsANewCode()
{
    XValidateLabel label;
    label.show();
    // The first resize draws the first code, which seeds the set.
    label.resize(60, 25);
    QSet<QString> codes{label.text()};
    // Codes of different milliseconds; two of them may still meet by chance.
    for (int i = 0; i < 3; ++i) {
        // The 3 ms wait puts each draw on a later millisecond. Adding one pixel of width makes
        // every call a real change of size.
        QTest::qWait(3);
        label.resize(label.width() + 1, 25);
        codes.insert(label.text());
    }
    // Four draws are made; at least three distinct codes allows one chance collision.
    QVERIFY(codes.size() >= 3);
}

void tst_XValidateLabel::lineEndsLieFivePixelsInside()
{
    XValidateLabel label;
    label.show();
    for (int i = 0; i < 200; ++i) {
        label.resize(60, 25);
        label.generateCode();
        QCOMPARE(label.startPoints().size(), 5);
        QCOMPARE(label.endPoints().size(), 5);
        for (const QPoint &point : label.startPoints() + label.endPoints()) {
            // For a 60 by 25 label, x must lie in 5..54 and y in 5..19.
            QVERIFY(point.x() >= 5 && point.x() <= 60 - 1 - 5);
            QVERIFY(point.y() >= 5 && point.y() <= 25 - 1 - 5);
        }
        QTest::qWait(1);
    }
}

void tst_XValidateLabel::tinyLabelHasNoLines()
{
    XValidateLabel label;
    label.show();
    // With a five-pixel margin, 10 - 1 - 5 = 4 is below the lower bound 5, so no point fits and
    // the lists stay empty.
    label.resize(10, 10);
    QVERIFY(label.startPoints().isEmpty());
    QCOMPARE(label.text().size(), 4);
    // Forces a paint with empty point lists; the test only needs it to finish.
    label.grab(); // paints without lines
}

KOV_WIDGET_TEST_MAIN(tst_XValidateLabel)
#include "tst_XValidateLabel.moc"
