/*
 * Tests the rule and scheme storage of KOVDataBase against the database that DbTestFixture opens.
 * It covers shipped rules, system rule sets, looking up rule expressions from id strings, adding
 * and deleting user rule sets, and the build history capped at twenty rows. Helpers read counts
 * and the newest user set id straight through SqlTest, so each check compares the library's
 * answers with what the tables really hold. Faults come from temporary SQLite triggers that abort
 * inserts, or from StorageFault, and each such test confirms nothing changed and that a later
 * insert still succeeds. All slots share one fixture and run in declaration order, so later tests
 * see rows left by earlier ones.
 */
#include "DbTestFixture.h"
#include "SqlTestHelpers.h"
#include "StorageFault.h"

#include <database/KOVDataBase.h>

#include <QRegExp>
#include <QtTest>

#include <memory>

namespace {

// The table name is concatenated into the statement, so it must be a plain qualified name such as
// "user.NUMBER_RULES_USER_MAP", not user text.
int rowCount(const QString &table)
{
    return SqlTest::value(QStringLiteral("select count(*) from ") + table).toInt();
}

// The id of the most recently added user rule set.
int newestUserSolution()
{
    // Read right after a successful addUserSolution, this gives that set's id only if each new set
    // gets the largest SLN_ID; on an empty table the null max converts to 0.
    return SqlTest::value(QStringLiteral("select max(SLN_ID) from user.NUMBER_RULES_USER")).toInt();
}

} // namespace

class tst_KOVDataBaseRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deliveredRulesAreRealFilters();
    void deliveredRuleSets();
    void ruleContentsByIds_data();
    void ruleContentsByIds();
    void userSolutions();
    void failedSolutionInsertAttachesNoRules();
    void solutionThatCannotBeStoredLeavesNothing_data();
    void solutionThatCannotBeStoredLeavesNothing();
    void buildHistoryKeepsTwenty();
    void buildHistoryRows();

private:
    // Created once in initTestCase; every test runs on the connection it opened.
    std::unique_ptr<DbTestFixture> m_fixture;
};

void tst_KOVDataBaseRules::initTestCase()
{
    m_fixture = std::make_unique<DbTestFixture>();
    QVERIFY(m_fixture->isOpen());
}

// The scheme builder matches each rule against every four-digit suffix: a shipped rule must
// be a valid expression that keeps some suffixes and drops others.
void tst_KOVDataBaseRules::deliveredRulesAreRealFilters()
{
    const QMap<int, QString> rules = KOVDataBase::getAllRuleNames();
    // At least five shipped rules are required; the tail rules checked below by name must be among
    // them.
    QVERIFY(rules.size() >= 5);
    for (auto it = rules.cbegin(); it != rules.cend(); ++it) {
        const QStringList regexes =
            KOVDataBase::getRuleContensByRuleIDs({QString::number(it.key())});
        QCOMPARE(regexes.size(), 1);
        QRegExp rule(regexes.first());
        QVERIFY2(rule.isValid(), qPrintable(it.value()));
        int kept = 0;
        // Each suffix is zero-padded to four digits (7 becomes "0007"), so kept counts exact
        // matches over 0000..9999; a rule matching all 10000 or none fails the check below.
        for (int suffix = 0; suffix < 10000; ++suffix)
            kept += rule.exactMatch(QStringLiteral("%1").arg(suffix, 4, 10, QLatin1Char('0')));
        QVERIFY2(kept > 0 && kept < 10000, qPrintable(it.value()));
    }

    // The tail forms the workbench names.
    const auto matches = [](int id, const char *suffix) {
        return QRegExp(KOVDataBase::getRuleContensByRuleIDs({QString::number(id)}).value(0))
            .exactMatch(QLatin1String(suffix));
    };
    // A missing name gives -1, and value(0) of the empty result is an empty expression that
    // matches nothing, so a positive check fails instead of crashing.
    const auto idOf = [&](const QString &name) { return rules.key(name, -1); };
    QVERIFY(matches(idOf(QStringLiteral("尾号AAAA")), "7777"));
    QVERIFY(!matches(idOf(QStringLiteral("尾号AAAA")), "7778"));
    QVERIFY(matches(idOf(QStringLiteral("尾号AABB")), "1122"));
    QVERIFY(!matches(idOf(QStringLiteral("尾号AABB")), "1212"));
    QVERIFY(matches(idOf(QStringLiteral("尾号ABAB")), "1212"));
    QVERIFY(matches(idOf(QStringLiteral("尾号ABCD")), "4567"));
    QVERIFY(!matches(idOf(QStringLiteral("尾号ABCD")), "4568"));
    QVERIFY(matches(idOf(QStringLiteral("尾号AAA")), "0888"));
}

void tst_KOVDataBaseRules::deliveredRuleSets()
{
    const QMap<int, QString> sets = KOVDataBase::getSysSolutions();
    QVERIFY(!sets.isEmpty());
    const QMap<int, QString> rules = KOVDataBase::getAllRuleNames();
    for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
        // The scheme builder tells system sets from user sets (id + 10000) by the id.
        QVERIFY(it.key() >= 1 && it.key() <= 10000);
        const QList<int> ruleIds = KOVDataBase::getRuleIdBySysSlnID(it.key());
        QVERIFY2(!ruleIds.isEmpty(), qPrintable(it.value()));
        for (int id : ruleIds)
            QVERIFY(rules.contains(id));
        const QStringList regexes = KOVDataBase::getRulesBySysSlnID(it.key());
        // One expression per rule id, and none empty, so each listed id names an existing rule.
        QCOMPARE(regexes.size(), ruleIds.size());
        QVERIFY(!regexes.contains(QString()));
    }
}

void tst_KOVDataBaseRules::ruleContentsByIds_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QList<int>>("expected"); // rule ids whose regexes come back

    // Unknown, zero, non-numeric and empty ids are dropped; ids that are statement text must
    // select no rule at all, not every rule.
    QTest::newRow("none") << QStringList() << QList<int>();
    QTest::newRow("two") << QStringList{"1", "3"} << QList<int>{1, 3};
    QTest::newRow("one unknown") << QStringList{"2", "9999"} << QList<int>{2};
    QTest::newRow("zero names no rule") << QStringList{"0"} << QList<int>();
    QTest::newRow("not a number") << QStringList{"4", "abc", ""} << QList<int>{4};
    QTest::newRow("statement text") << QStringList{"1) or (1=1"} << QList<int>();
    QTest::newRow("subquery") << QStringList{"select RULE_ID from sys.NUMBER_RULES"}
                              << QList<int>();
}

void tst_KOVDataBaseRules::ruleContentsByIds()
{
    QFETCH(QStringList, ids);
    QFETCH(QList<int>, expected);

    QStringList expectedRegexes;
    for (int id : expected) {
        expectedRegexes.append(
            SqlTest::value(QStringLiteral("select regex from sys.NUMBER_RULES where RULE_ID=?"),
                           {id})
                .toString());
    }
    QStringList regexes = KOVDataBase::getRuleContensByRuleIDs(ids);
    // Both sides are sorted because the order of returned expressions is not part of the contract
    // checked here.
    regexes.sort();
    expectedRegexes.sort();
    QCOMPARE(regexes, expectedRegexes);
}

void tst_KOVDataBaseRules::userSolutions()
{
    const QMap<int, QString> before = KOVDataBase::getUserSolutions();

    // Ids are given out of order; the later check for {3, 1, 2} shows the stored order is the
    // given one.
    QVERIFY(KOVDataBase::addUserSolution(QStringLiteral("我的方案"), {"3", "1", "2"}));
    const int first = newestUserSolution();
    QVERIFY(KOVDataBase::addUserSolution(QStringLiteral("空方案"), {}));
    const int empty = newestUserSolution();
    QVERIFY(KOVDataBase::addUserSolution(QStringLiteral("含未知规则"), {"1", "9999"}));
    const int unknown = newestUserSolution();

    QMap<int, QString> expected = before;
    expected.insert(first, QStringLiteral("我的方案"));
    expected.insert(empty, QStringLiteral("空方案"));
    expected.insert(unknown, QStringLiteral("含未知规则"));
    QCOMPARE(KOVDataBase::getUserSolutions(), expected);

    QCOMPARE(KOVDataBase::getRuleIdByUserSlnID(first), (QList<int>{3, 1, 2}));
    QCOMPARE(KOVDataBase::getRuleIdByUserSlnID(empty), QList<int>());
    QCOMPARE(KOVDataBase::getRulesByUserSlnID(first).size(), 3);
    // A rule that does not exist reads as an empty expression.
    QCOMPARE(KOVDataBase::getRulesByUserSlnID(unknown),
             (QStringList{KOVDataBase::getRuleContensByRuleIDs({"1"}).value(0), QString()}));

    // Deleting one set must leave the mappings of the other sets intact.
    QVERIFY(KOVDataBase::delUserSolution(first));
    expected.remove(first);
    QCOMPARE(KOVDataBase::getUserSolutions(), expected);
    QCOMPARE(KOVDataBase::getRuleIdByUserSlnID(first), QList<int>());
    // The unknown id 9999 stays in the mapping even though no rule has it.
    QCOMPARE(KOVDataBase::getRuleIdByUserSlnID(unknown), (QList<int>{1, 9999}));
}

// Without its own row, a set must not hand its rules to the row of an earlier insert.
void tst_KOVDataBaseRules::failedSolutionInsertAttachesNoRules()
{
    QVERIFY(KOVDataBase::addUserSolution(QStringLiteral("earlier"), {"5"}));
    const int earlier = newestUserSolution();
    const QMap<int, QString> sets = KOVDataBase::getUserSolutions();
    const int mapRows = rowCount(QStringLiteral("user.NUMBER_RULES_USER_MAP"));

    // The trigger aborts every insert into the set table, so the set row itself cannot be stored;
    // it is dropped at once so later inserts are not refused.
    QVERIFY(SqlTest::exec(QStringLiteral(
        "create temp trigger refuse_sets before insert on user.NUMBER_RULES_USER "
        "begin select raise(abort, 'refused'); end")));
    QVERIFY(!KOVDataBase::addUserSolution(QStringLiteral("refused"), {"1", "2"}));
    QVERIFY(SqlTest::exec(QStringLiteral("drop trigger temp.refuse_sets")));

    QCOMPARE(KOVDataBase::getUserSolutions(), sets);
    // The earlier set still has only rule 5, so rules 1 and 2 were not attached to the previous
    // max id.
    QCOMPARE(KOVDataBase::getRuleIdByUserSlnID(earlier), QList<int>{5});
    QCOMPARE(rowCount(QStringLiteral("user.NUMBER_RULES_USER_MAP")), mapRows);

    // The connection is usable afterwards: the next set is stored with its rules.
    QVERIFY(KOVDataBase::addUserSolution(QStringLiteral("later"), {"2"}));
    QCOMPARE(KOVDataBase::getRuleIdByUserSlnID(newestUserSolution()), QList<int>{2});
}

void tst_KOVDataBaseRules::solutionThatCannotBeStoredLeavesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("full disk") << "full";
    QTest::newRow("read-only") << "read-only";
    QTest::newRow("rules refused") << "rules";
}

// A set is stored with all its rules or not at all, and the caller is told which.
void tst_KOVDataBaseRules::solutionThatCannotBeStoredLeavesNothing()
{
    QFETCH(QString, fault);
    const QMap<int, QString> sets = KOVDataBase::getUserSolutions();
    const int mapRows = rowCount(QStringLiteral("user.NUMBER_RULES_USER_MAP"));

    bool stored = true;
    if (fault == QLatin1String("rules")) {
        // Only the map row for rule 2 is refused; rule 1's row comes first, so the unchanged map
        // row count checks that it was rolled back too.
        QVERIFY(SqlTest::exec(QStringLiteral(
            "create temp trigger refuse_rules before insert on user.NUMBER_RULES_USER_MAP "
            "when new.rule_id = 2 begin select raise(abort, 'refused'); end")));
        stored = KOVDataBase::addUserSolution(QStringLiteral("partial"), {"1", "2", "3"});
        QVERIFY(SqlTest::exec(QStringLiteral("drop trigger temp.refuse_rules")));
    } else {
        // storage is destroyed at the end of this block, before the checks and the final insert
        // below.
        StorageFault storage(fault == QLatin1String("full") ? StorageFault::Full : StorageFault::ReadOnly);
        QVERIFY(storage.isActive());
        stored = KOVDataBase::addUserSolution(QStringLiteral("on a full disk"), {"1", "2"});
    }
    QVERIFY(!stored);
    QCOMPARE(KOVDataBase::getUserSolutions(), sets);
    QCOMPARE(rowCount(QStringLiteral("user.NUMBER_RULES_USER_MAP")), mapRows);

    // A later insert with its rules shows the failed one left no open transaction behind.
    QVERIFY(KOVDataBase::addUserSolution(QStringLiteral("afterwards"), {"1", "2"}));
    QCOMPARE(KOVDataBase::getRuleIdByUserSlnID(newestUserSolution()), (QList<int>{1, 2}));
}

void tst_KOVDataBaseRules::buildHistoryKeepsTwenty()
{
    QVERIFY(KOVDataBase::delAllUserBuildSolution());
    QCOMPARE(KOVDataBase::getAllBuildHistory(), QList<QStringList>());

    // After 19 rows and a 20th, the 21st drops the oldest r1; history lists newest first, so first
    // is r21 and last is r2, and the 22nd then leaves r3 last.
    for (int i = 1; i <= 19; ++i) {
        QVERIFY(KOVDataBase::addBuildSolution(QStringLiteral("2021-01-01"), QStringLiteral("r%1").arg(i), i,
                                              QStringLiteral("1390000"), QString()));
    }
    QCOMPARE(KOVDataBase::getAllBuildHistory().size(), 19);
    QVERIFY(KOVDataBase::addBuildSolution(QStringLiteral("2021-01-02"), QStringLiteral("r20"), 20,
                                          QStringLiteral("1390000"), QString()));
    QCOMPARE(KOVDataBase::getAllBuildHistory().size(), 20);

    QVERIFY(KOVDataBase::addBuildSolution(QStringLiteral("2021-01-03"), QStringLiteral("r21"), 21,
                                          QStringLiteral("1390000"), QString()));
    const QList<QStringList> history = KOVDataBase::getAllBuildHistory();
    QCOMPARE(history.size(), 20);
    QCOMPARE(history.first().value(1), QStringLiteral("r21"));
    QCOMPARE(history.last().value(1), QStringLiteral("r2"));

    QVERIFY(KOVDataBase::addBuildSolution(QStringLiteral("2021-01-04"), QStringLiteral("r22"), 22,
                                          QStringLiteral("1390000"), QString()));
    QCOMPARE(KOVDataBase::getAllBuildHistory().size(), 20);
    QCOMPARE(KOVDataBase::getAllBuildHistory().last().value(1), QStringLiteral("r3"));
}

void tst_KOVDataBaseRules::buildHistoryRows()
{
    QVERIFY(KOVDataBase::delAllUserBuildSolution());
    QVERIFY(KOVDataBase::addBuildSolution(QStringLiteral("2021-05-06"), QStringLiteral("广东等"), 20000,
                                          QStringLiteral("1390000,1390001"), QStringLiteral("1,3")));
    QVERIFY(KOVDataBase::addBuildSolution(QStringLiteral("2021-05-07"), QStringLiteral("北京等"), 10000,
                                          QStringLiteral("1380000"), QString()));

    const QList<QStringList> history = KOVDataBase::getAllBuildHistory();
    QCOMPARE(history.size(), 2);
    // Column 3 holds the id the library assigns; rows are date, name, count, id, segments and the
    // last text field, newest first.
    const QString newestId = history.at(0).value(3);
    const QString oldestId = history.at(1).value(3);
    QVERIFY(newestId.toInt() > oldestId.toInt());
    QCOMPARE(history.at(0),
             (QStringList{"2021-05-07", "北京等", "10000", newestId, "1380000", ""}));
    QCOMPARE(history.at(1), (QStringList{"2021-05-06", "广东等", "20000", oldestId,
                                         "1390000,1390001", "1,3"}));

    // Deleting an id that does not exist (newest + 100) still reports success and changes nothing.
    QVERIFY(KOVDataBase::delUserBuildSolution(newestId.toInt() + 100));
    QCOMPARE(KOVDataBase::getAllBuildHistory(), history);
    QVERIFY(KOVDataBase::delUserBuildSolution(newestId.toInt()));
    QCOMPARE(KOVDataBase::getAllBuildHistory(), QList<QStringList>{history.at(1)});
    QVERIFY(KOVDataBase::delAllUserBuildSolution());
    QCOMPARE(KOVDataBase::getAllBuildHistory(), QList<QStringList>());
}

QTEST_GUILESS_MAIN(tst_KOVDataBaseRules)
#include "tst_KOVDataBaseRules.moc"
