#include <shared/common/ListDigest.h>
#include <shared/common/ListReader.h>
#include <shared/common/TaskRowsModel.h>

#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <functional>

namespace {

// A task known by the text of its first column.
struct Task
{
    TaskTexts texts;

    QStringRef key() const { return texts.text(0); }
    int group() const { return 0; }
};

using Rows = TaskRowsModel<Task>;

constexpr int HeavyList = 100000;

QVector<Task> tasks(int count)
{
    const QVector<TaskTexts> texts = TaskTexts::pack(count, 3, [](int task, int column) {
        return QStringLiteral("%1-%2").arg(task).arg(column);
    });
    QVector<Task> made(texts.size());
    for (int i = 0; i < texts.size(); ++i)
        made[i].texts = texts.at(i);
    return made;
}

// Runs step as the work of a read once its reader goes, as a work in hand runs on when its tab
// is closed.
void runOnceTheReaderGoes(const std::function<void()> &step)
{
    QSemaphore started;
    QSemaphore stepped;
    {
        ListReader reader;
        reader.read(
            [&] {
                started.release();
                while (!ListReader::stopAsked())
                    QThread::yieldCurrentThread();
                step();
                stepped.release();
            },
            [] {});
        started.acquire();
    }
    // The reader lets go of the work in hand without waiting for it.
    stepped.acquire();
}

} // namespace

class tst_TaskRowsModel : public QObject
{
    Q_OBJECT

private slots:
    void stepsOfAReadEndOnceItsReaderGoes_data();
    void stepsOfAReadEndOnceItsReaderGoes();
};

void tst_TaskRowsModel::stepsOfAReadEndOnceItsReaderGoes_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("digest of the list") << "digest";
    QTest::newRow("texts of the tasks") << "texts";
    QTest::newRow("plan of the rows") << "plan";
}

// A heavy user's tab closes while its read digests, packs or plans the list: each step ends
// within a few thousand rows, its result dropped, so that the tab waits no longer than that.
void tst_TaskRowsModel::stepsOfAReadEndOnceItsReaderGoes()
{
    QFETCH(QString, step);
    QMultiMap<QString, QString> list;
    for (int i = 0; i < HeavyList; ++i)
        list.insert(QStringLiteral("taskid"), QString::number(i));
    Rows::Shown shown;
    shown.placeholder = false;
    for (const Task &task : tasks(HeavyList / 2))
        shown.rows << Rows::Row{task, false};
    QVector<Task> fresh = tasks(HeavyList);

    bool ended = false;
    if (step == "digest") {
        ListDigest whole;
        whole.add(list);
        const QByteArray digest = whole.result();
        runOnceTheReaderGoes([&] {
            ListDigest stopped;
            stopped.add(list);
            ended = stopped.result() != digest;
        });
    } else if (step == "texts") {
        runOnceTheReaderGoes([&] { ended = tasks(HeavyList).isEmpty(); });
    } else {
        // Unstopped, the plan adds the other half of the tasks, laying the list anew.
        QVERIFY(!Rows::plan(shown, fresh).rows.isEmpty());
        runOnceTheReaderGoes([&] {
            const Rows::Plan plan = Rows::plan(shown, std::move(fresh));
            ended = plan.rows.isEmpty() && plan.added.isEmpty();
        });
    }
    QVERIFY(ended);
}

QTEST_GUILESS_MAIN(tst_TaskRowsModel)
#include "tst_TaskRowsModel.moc"
