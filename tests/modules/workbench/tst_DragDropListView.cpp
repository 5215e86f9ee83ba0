/*
 * Checks which dropped URLs DragDropListView takes. A temporary folder holds a .txt file, a .csv
 * file, an upper-case .TXT file and a folder named x.txt. Each row drags some of these, a web
 * address or a missing file over the view's viewport. Enter and move events must be accepted only
 * when at least one lower-case .txt regular file that exists on disk is among them. A drop then
 * emits filesDragDropped once, with the full paths of the files taken.
 */
#include <workbench/DragDropListView_p.h>

#include <WidgetTest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Number files dropped on the source list: only local ".txt" files count.
class tst_DragDropListView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyLocalTxtFilesAreTaken_data();
    void onlyLocalTxtFilesAreTaken();

private:
    // The folder lives for the whole test run, so the files made in initTestCase stay for every
    // row.
    QTemporaryDir m_dir;
};

void tst_DragDropListView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Opening for writing creates each file empty; their content does not matter, only their names
    // and kinds.
    for (const char *name : {"a.txt", "b.csv", "A.TXT"}) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A folder with a .txt name, to show that only regular files count.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("x.txt")));
}

void tst_DragDropListView::onlyLocalTxtFilesAreTaken_data()
{
    QTest::addColumn<QStringList>("dragged");
    QTest::addColumn<QStringList>("taken");

    // From a mixed drag only the .txt file is kept; the .csv is dropped from the list.
    QTest::newRow("txt and csv") << QStringList{"a.txt", "b.csv"} << QStringList{"a.txt"};
    QTest::newRow("folder named .txt") << QStringList{"x.txt"} << QStringList();
    // The suffix check is case-sensitive: A.TXT is not taken.
    QTest::newRow("suffix in capitals") << QStringList{"A.TXT"} << QStringList();
    QTest::newRow("web address") << QStringList{"http://example.com/a.txt"} << QStringList();
    // gone.txt is never created, so a missing file is refused.
    QTest::newRow("missing file") << QStringList{"gone.txt"} << QStringList();
}

void tst_DragDropListView::onlyLocalTxtFilesAreTaken()
{
    QFETCH(QStringList, dragged);
    QFETCH(QStringList, taken);

    QList<QUrl> urls;
    for (const QString &name : dragged)
        urls.append(name.startsWith(QLatin1String("http")) ? QUrl(name)
                                                           : QUrl::fromLocalFile(m_dir.filePath(name)));
    QStringList expected;
    for (const QString &name : taken)
        expected.append(m_dir.filePath(name));
    QMimeData data;
    data.setUrls(urls);

    DragDropListView view;
    // The view is sized and shown so that the point (20, 20) lies inside its viewport.
    view.resize(200, 100);
    view.show();
    QSignalSpy dropped(&view, &DragDropListView::filesDragDropped);
    const QPoint at(20, 20);

    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Drag events go to the viewport, which is where an item view receives them.
    QApplication::sendEvent(view.viewport(), &enter);
    // The enter event is accepted only if at least one file would be taken, so a drag of nothing
    // usable shows no drop.
    QCOMPARE(enter.isAccepted(), !expected.isEmpty());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    QCOMPARE(move.isAccepted(), !expected.isEmpty());

    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &drop);
    // Nothing taken means no signal at all, not a signal with an empty list.
    if (expected.isEmpty()) {
        QCOMPARE(dropped.count(), 0);
    } else {
        QCOMPARE(dropped.count(), 1);
        // The signal's first argument is the list of paths taken.
        QCOMPARE(dropped.at(0).at(0).toStringList(), expected);
    }
}

KOV_WIDGET_TEST_MAIN(tst_DragDropListView)
#include "tst_DragDropListView.moc"
