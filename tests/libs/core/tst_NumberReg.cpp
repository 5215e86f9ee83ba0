/*
 * Pins the patterns NumberReg returns. wholeText checks each pattern's settings and whether it
 * accepts whole strings; carrierOfPrefix runs every prefix from 130 to 199 through the four
 * carrier patterns and expects at most the one carrier its lists name; search scans text with the
 * cell-phone pattern as a caller finding several numbers would. Only exactMatch, indexIn, cap and
 * matchedLength are used, so each row states behaviour a caller sees.
 */
#include <core/engine/NumberReg.h>

#include <QtTest>

// QRegExp has to be registered as a metatype to serve as a QTest column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(QRegExp)

class tst_NumberReg : public QObject
{
    Q_OBJECT

private slots:
    void wholeText_data();
    void wholeText();
    void carrierOfPrefix_data();
    void carrierOfPrefix();
    void search_data();
    void search();
};

// Each row pairs a pattern with a text and whether exactMatch must accept it; the rows mark where
// each pattern's accepted prefixes, lengths and digit runs begin and end.
void tst_NumberReg::wholeText_data()
{
    QTest::addColumn<QRegExp>("reg");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    // Eleven digits whose first three form an accepted prefix: 138, 142, 160 and 199 pass, 161,
    // 190 and 197 do not, and ten or twelve digits or a letter fail.
    const QRegExp cell = NumberReg::getCellPhoneReg();
    QTest::newRow("cell 138") << cell << "13800138000" << true;
    QTest::newRow("cell 142") << cell << "14212345678" << true;
    QTest::newRow("cell 160") << cell << "16012345678" << true;
    QTest::newRow("cell 199") << cell << "19912345678" << true;
    QTest::newRow("cell 161") << cell << "16112345678" << false;
    QTest::newRow("cell 190") << cell << "19012345678" << false;
    QTest::newRow("cell 197") << cell << "19712345678" << false;
    QTest::newRow("cell 10 digits") << cell << "1380013800" << false;
    QTest::newRow("cell 12 digits") << cell << "138001380001" << false;
    QTest::newRow("cell letter") << cell << "1380013800a" << false;

    // Between one and eleven digits and nothing else.
    const QRegExp sub = NumberReg::getSubStringReg();
    QTest::newRow("sub one digit") << sub << "7" << true;
    QTest::newRow("sub eleven") << sub << "12345678901" << true;
    QTest::newRow("sub twelve") << sub << "123456789012" << false;
    QTest::newRow("sub empty") << sub << "" << false;
    QTest::newRow("sub letter") << sub << "12a" << false;

    // 1349 is accepted here and 1348 is not; the CMCC rows below take the opposite side of the
    // same 134 block.
    const QRegExp telecom = NumberReg::getCTCCReg();
    QTest::newRow("ctcc 133") << telecom << "13312345678" << true;
    QTest::newRow("ctcc 1349") << telecom << "13491234567" << true;
    QTest::newRow("ctcc 1348") << telecom << "13481234567" << false;
    QTest::newRow("ctcc 199") << telecom << "19912345678" << true;
    QTest::newRow("ctcc 138") << telecom << "13812345678" << false;
    QTest::newRow("ctcc short") << telecom << "1331234567" << false;

    const QRegExp unicom = NumberReg::getCUTCReg();
    QTest::newRow("cutc 130") << unicom << "13012345678" << true;
    QTest::newRow("cutc 186") << unicom << "18612345678" << true;
    QTest::newRow("cutc 133") << unicom << "13312345678" << false;
    QTest::newRow("cutc long") << unicom << "130123456789" << false;

    const QRegExp mobile = NumberReg::getCMCCReg();
    QTest::newRow("cmcc 138") << mobile << "13812345678" << true;
    QTest::newRow("cmcc 1340") << mobile << "13401234567" << true;
    QTest::newRow("cmcc 1348") << mobile << "13481234567" << true;
    QTest::newRow("cmcc 1349") << mobile << "13491234567" << false;
    QTest::newRow("cmcc 198") << mobile << "19812345678" << true;
    QTest::newRow("cmcc 133") << mobile << "13312345678" << false;

    // Seven digits exactly: prefix 141 passes, 142, 143 and 161 fail, and six or eleven digits
    // fail.
    const QRegExp segment = NumberReg::getSegmentReg();
    QTest::newRow("segment 1380013") << segment << "1380013" << true;
    QTest::newRow("segment 141") << segment << "1410000" << true;
    QTest::newRow("segment 142") << segment << "1420000" << false;
    QTest::newRow("segment 143") << segment << "1430000" << false;
    QTest::newRow("segment 161") << segment << "1610000" << false;
    QTest::newRow("segment six digits") << segment << "138001" << false;
    QTest::newRow("segment a number") << segment << "13800138000" << false;

    // Any run of one or more digits, with no upper length.
    const QRegExp digits = NumberReg::getNumString();
    QTest::newRow("digits one") << digits << "0" << true;
    QTest::newRow("digits many") << digits << "123456789012345" << true;
    QTest::newRow("digits empty") << digits << "" << false;
    QTest::newRow("digits letter") << digits << "12a" << false;

    const QRegExp four = NumberReg::getLastFour();
    QTest::newRow("four") << four << "0000" << true;
    QTest::newRow("four short") << four << "123" << false;
    QTest::newRow("four long") << four << "12345" << false;

    // Accepts eleven-digit numbers whose last seven digits each rise by one: 0123456 and 3456789
    // pass, 4567890 fails at the step from 9 to 0, and a falling run fails.
    const QRegExp abcdefg = NumberReg::getLastABCDEFG();
    QTest::newRow("abcdefg from 0") << abcdefg << "13800123456" << true;
    QTest::newRow("abcdefg from 3") << abcdefg << "13803456789" << true;
    QTest::newRow("abcdefg wraps") << abcdefg << "13804567890" << false;
    QTest::newRow("abcdefg falls") << abcdefg << "13806543210" << false;

    // The same rising rule over the last six digits here, and over five and four in the next two
    // groups; "67890" and "7890" fail at the step from 9 to 0.
    const QRegExp abcdef = NumberReg::getLastABCDEF();
    QTest::newRow("abcdef from 0") << abcdef << "13800012345" << true;
    QTest::newRow("abcdef from 4") << abcdef << "13800456789" << true;
    QTest::newRow("abcdef falls") << abcdef << "13800543210" << false;

    const QRegExp abcde = NumberReg::getLastABCDE();
    QTest::newRow("abcde from 0") << abcde << "13800101234" << true;
    QTest::newRow("abcde from 5") << abcde << "13800156789" << true;
    QTest::newRow("abcde wraps") << abcde << "13800167890" << false;

    const QRegExp abcd = NumberReg::getLastABCD();
    QTest::newRow("abcd 0123") << abcd << "13800130123" << true;
    QTest::newRow("abcd 6789") << abcd << "13800136789" << true;
    QTest::newRow("abcd 7890") << abcd << "13800137890" << false;
    QTest::newRow("abcd 3210") << abcd << "13800133210" << false;
    // A twelfth digit fails even though the last four still rise, since exactMatch needs the whole
    // text to fit.
    QTest::newRow("abcd 12 digits") << abcd << "138001301234" << false;

    // Last three digits equal; one differing digit or a twelfth digit fails.
    const QRegExp aaa = NumberReg::getLastAAA();
    QTest::newRow("aaa 888") << aaa << "13800138888" << true;
    QTest::newRow("aaa 000") << aaa << "13800138000" << true;
    QTest::newRow("aaa 001") << aaa << "13800138001" << false;
    QTest::newRow("aaa 12 digits") << aaa << "138001388888" << false;

    // ABAB and AABB both accept 8888, where A and B are the same digit; 1221 and 1212 show the
    // order each one needs.
    const QRegExp abab = NumberReg::getLastABAB();
    QTest::newRow("abab 1212") << abab << "13800131212" << true;
    QTest::newRow("abab 8888") << abab << "13800138888" << true;
    QTest::newRow("abab 1221") << abab << "13800131221" << false;

    const QRegExp aabb = NumberReg::getLastAABB();
    QTest::newRow("aabb 1122") << aabb << "13800131122" << true;
    QTest::newRow("aabb 8888") << aabb << "13800138888" << true;
    QTest::newRow("aabb 1212") << aabb << "13800131212" << false;

    // Last six, five and four equal digits in these three groups; one differing digit fails.
    const QRegExp a6 = NumberReg::getLastAAAAAA();
    QTest::newRow("aaaaaa") << a6 << "13800000000" << true;
    QTest::newRow("aaaaaa off") << a6 << "13801111112" << false;

    const QRegExp a5 = NumberReg::getLastAAAAA();
    QTest::newRow("aaaaa") << a5 << "13800122222" << true;
    QTest::newRow("aaaaa off") << a5 << "13800122223" << false;

    const QRegExp a4 = NumberReg::getLastAAAA();
    QTest::newRow("aaaa") << a4 << "13800137777" << true;
    QTest::newRow("aaaa off") << a4 << "13800137776" << false;

    const QRegExp any = NumberReg::getAnyDigiReg();
    QTest::newRow("any digit") << any << "5" << true;
    QTest::newRow("any letter") << any << "a" << false;
    QTest::newRow("any two") << any << "55" << false;

    // Takes one character: 3 to 9 pass, 2 fails, and the row with '|' pins that the bar is
    // accepted too.
    const QRegExp second = NumberReg::getSecondDigiReg();
    QTest::newRow("second 3") << second << "3" << true;
    QTest::newRow("second 9") << second << "9" << true;
    QTest::newRow("second 2") << second << "2" << false;
    QTest::newRow("second bar") << second << "|" << true;

    const QRegExp first = NumberReg::getFirstDigiReg();
    QTest::newRow("first 1") << first << "1" << true;
    QTest::newRow("first 2") << first << "2" << false;

    // 170 and 171 pass, 172 fails.
    const QRegExp virtualOp = NumberReg::getXNTCReg();
    QTest::newRow("xntc 170") << virtualOp << "17012345678" << true;
    QTest::newRow("xntc 171") << virtualOp << "17112345678" << true;
    QTest::newRow("xntc 172") << virtualOp << "17212345678" << false;
}

void tst_NumberReg::wholeText()
{
    QFETCH(QRegExp, reg);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // Every pattern must be valid, case-sensitive and in plain RegExp syntax, so the rows test the
    // patterns as callers receive them.
    QCOMPARE(reg.isValid(), true);
    QCOMPARE(reg.caseSensitivity(), Qt::CaseSensitive);
    QCOMPARE(reg.patternSyntax(), QRegExp::RegExp);
    // exactMatch needs the whole text to match, so extra characters before or after make it fail.
    QCOMPARE(reg.exactMatch(text), accepted);
}

void tst_NumberReg::carrierOfPrefix_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("carrier");

    // Prefix lists per carrier; a prefix in none of them expects an empty string, meaning no
    // carrier pattern may accept it, e.g. 160.
    const QStringList telecom = {"133", "141", "149", "153", "162", "173", "177",
                                 "180", "181", "189", "191", "193", "199"};
    const QStringList unicom = {"130", "131", "132", "140", "145", "146", "155",
                                "156", "166", "167", "175", "176", "185", "186"};
    const QStringList mobile = {"135", "136", "137", "138", "139", "144", "147", "148",
                                "150", "151", "152", "154", "157", "158", "159", "165",
                                "178", "182", "183", "184", "187", "188", "195", "198"};
    const QStringList virtualOp = {"170", "171"};
    for (int prefix = 130; prefix <= 199; ++prefix) {
        const QString text = QString::number(prefix);
        // 134 is left to the second loop because its carrier depends on the fourth digit.
        if (text == QLatin1String("134"))
            continue;
        QString carrier;
        if (telecom.contains(text))
            carrier = QStringLiteral("CTCC");
        else if (unicom.contains(text))
            carrier = QStringLiteral("CUTC");
        else if (mobile.contains(text))
            carrier = QStringLiteral("CMCC");
        else if (virtualOp.contains(text))
            carrier = QStringLiteral("XNTC");
        // The prefix plus eight digits makes the eleven digits the patterns need, e.g.
        // 13012345678.
        const QString number = text + QStringLiteral("12345678");
        QTest::newRow(qPrintable(number)) << number << carrier;
    }
    for (int fourth = 0; fourth <= 9; ++fourth) {
        const QString number = QStringLiteral("134") + QString::number(fourth) + QStringLiteral("1234567");
        // 1349 expects CTCC, and 1340 to 1348 expect CMCC.
        QTest::newRow(qPrintable(number)) << number << (fourth == 9 ? "CTCC" : "CMCC");
    }
}

void tst_NumberReg::carrierOfPrefix()
{
    QFETCH(QString, number);
    QFETCH(QString, carrier);

    // All four patterns are tried and the names joined, so a number two patterns accept gives e.g.
    // "CTCC,CMCC" and fails against a single expected name.
    QStringList matched;
    if (NumberReg::getCTCCReg().exactMatch(number))
        matched << QStringLiteral("CTCC");
    if (NumberReg::getCUTCReg().exactMatch(number))
        matched << QStringLiteral("CUTC");
    if (NumberReg::getCMCCReg().exactMatch(number))
        matched << QStringLiteral("CMCC");
    if (NumberReg::getXNTCReg().exactMatch(number))
        matched << QStringLiteral("XNTC");
    QCOMPARE(matched.join(QLatin1Char(',')), carrier);
}

void tst_NumberReg::search_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("found");

    // indexIn is not anchored: at 0 the candidate 12138001380 has a refused prefix and at 1 it
    // starts with 2, so the match is 13800138000 at index 2, and the trailing 999 is too short.
    QTest::newRow("digit run: first allowed eleven")
        << "1213800138000999" << QStringList{"13800138000"};
    // Two numbers back to back: the second search starts at 11, right after the first match.
    QTest::newRow("next search behind the match")
        << "1380013800013912345678" << QStringList{"13800138000", "13912345678"};
    // At 0 the prefix 190 is refused, so the first match starts at index 3; the trailing 12 is too
    // short.
    QTest::newRow("refused prefix skipped")
        << "1901380013800012" << QStringList{"13800138000"};
    // Non-digit text and punctuation on either side of each number do not stop a match.
    QTest::newRow("between words")
        << QString::fromUtf8("电话13800138000,再打(15912345678)") << QStringList{"13800138000", "15912345678"};
    QTest::newRow("too short") << "1380013800" << QStringList();
}

void tst_NumberReg::search()
{
    QFETCH(QString, line);
    QFETCH(QStringList, found);

    QRegExp reg = NumberReg::getCellPhoneReg();
    QStringList matches;
    int from = 0;
    // cap(0) is the whole match; moving from past matchedLength starts the next search after it,
    // so matches never overlap, and the loop ends when indexIn returns -1.
    while ((from = reg.indexIn(line, from)) != -1) {
        matches << reg.cap(0);
        from += reg.matchedLength();
    }
    QCOMPARE(matches, found);
}

QTEST_GUILESS_MAIN(tst_NumberReg)
#include "tst_NumberReg.moc"
