/*
 * Checks the notices a page shows when a worker signals that an upload went through but its answer
 * could not be recorded, kept or read back. SilentWorker only sends those signals, and
 * UploadNotice::follow ties it to a page inside a window whose line edit holds the focus. Each
 * data row emits its signal three times. The first emission must show one non-modal warning box
 * that does not take the focus. The second must add no box or one more, as onceAtATime says, and
 * after every box is closed a third must show exactly one again.
 */
#include <shared/checktabs/UploadNotice.h>
#include <shared/checktabs/UploadWorker.h>

#include <Screenshot.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWidget>

using checktabs::UploadNotice;

namespace {

// A worker whose signals the test sends; it runs no pass.
class SilentWorker : public UploadWorker
{
public:
    // The overrides below do nothing and return empty replies or zero, so the signals the test
    // emits are all that come from this worker.
    SilentWorker()
        : UploadWorker(QStringLiteral("bzjc"), AccountLogin::Provider, true, nullptr)
    {
    }

protected:
    void useHost(const QString &, const QString &) override {}
    void cancelCall() override {}
    Reply checkFees(int, const Account &) override { return {}; }
    Reply sendPack(const QString &, const Account &) override { return {}; }
    Reply mergePacks(const QString &, const Account &, QString *) override { return {}; }
    int submit(const QString &, const QString &, const QString &, const QString &, const QString &,
               const Account &) override
    {
        return 0;
    }
};

} // namespace

// The page's word on uploads the service took whose rows could not take the answer: told beside
// the window, without the focus, once at a time for each kind.
class tst_UploadNotice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void toldBesideTheWindowOnceAtATime_data();
    void toldBesideTheWindowOnceAtATime();

private:
    // findChildren searches recursively, so a box parented to m_page or to anything else under the
    // window is counted.
    QList<QMessageBox *> boxes() const { return m_window.findChildren<QMessageBox *>(); }

    QWidget m_window;
    QLineEdit *m_typing = nullptr;
    QWidget *m_page = nullptr;
};

// Built once for all rows. Waiting until the window is active lets each row's focus checks rely on
// the window holding the keyboard.
void tst_UploadNotice::initTestCase()
{
    auto *layout = new QVBoxLayout(&m_window);
    m_typing = new QLineEdit;
    m_page = new QWidget;
    layout->addWidget(m_typing);
    layout->addWidget(m_page);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowActive(&m_window, TestBound::remainingMs()));
}

// Deleting the boxes after each row lets the next row start from zero boxes, even when a row
// failed before closing the boxes it showed.
void tst_UploadNotice::cleanup()
{
    qDeleteAll(boxes());
}

void tst_UploadNotice::toldBesideTheWindowOnceAtATime_data()
{
    QTest::addColumn<QString>("signal"); // of the worker
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("onceAtATime");
    // For the unreadable row, the expected text keeps %1.txt literally, so a file name that looks
    // like a QString::arg placeholder must come through unchanged.
    QTest::newRow("answer kept") << "notRecorded" << "文件已上传，但上传记录未能保存，将在下次同步时补全！" << true;
    QTest::newRow("answer not kept")
        << "notKept"
        << "文件已上传，但上传结果未能记录，该文件不会再次上传。请在下次同步后查看任务列表中是否已有该文件的任务！" << true;
    // Each file that cannot be read is told.
    QTest::newRow("answers unreadable")
        << "unreadable"
        << "上传记录无法读取，以下文件可能已上传，为免重复扣费，未再次上传：\n四月名单.txt\n%1.txt\n"
           "请在下次同步后查看任务列表中是否已有这些文件的任务；如需重新上传，请重新添加文件。"
        << false;
}

void tst_UploadNotice::toldBesideTheWindowOnceAtATime()
{
    QFETCH(QString, signal);
    QFETCH(QString, text);
    QFETCH(bool, onceAtATime);
    // Activated again in each row, because the boxes of the previous row and their deletion may
    // have moved activation away from the window.
    m_window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_window, TestBound::remainingMs()));
    m_typing->setFocus();
    QCOMPARE(QApplication::focusWidget(), m_typing);
    // The worker is destroyed when the row returns, which disconnects whatever follow connected to
    // its signals.
    SilentWorker worker;
    UploadNotice::follow(&worker, m_page);
    const auto tell = [&] {
        if (signal == "notRecorded")
            emit worker.uploadNotRecorded();
        else if (signal == "notKept")
            emit worker.uploadAnswerNotKept();
        else
            emit worker.answersUnreadable({QStringLiteral("四月名单.txt"), QStringLiteral("%1.txt")});
    };

    tell();
    QCOMPARE(boxes().size(), 1);
    QMessageBox *box = boxes().first();
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QString("提示"));
    QCOMPARE(box->text(), text);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->windowModality(), Qt::NonModal);
    // Non-modal alone is not enough: the box must also refuse focus, so the keys the user types
    // keep going to m_typing.
    QVERIFY(box->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // The keys typed go on where they went.
    QCOMPARE(QApplication::focusWidget(), m_typing);
    // The screenshot is named after the data tag, with spaces turned into dashes, so there is one
    // picture per row.
    Screenshot::save(box, "checktabs", QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));

    // A second word while the first is shown adds none, or one of its own.
    tell();
    QCOMPARE(boxes().size(), onceAtATime ? 1 : 2);

    // Each box is closed with its Ok button, and the loop waits until the box is destroyed, so
    // closing a box must delete it for boxes() to be empty afterwards.
    for (QMessageBox *shown : boxes()) {
        QSignalSpy gone(shown, &QObject::destroyed);
        shown->button(QMessageBox::Ok)->click();
        KOV_WAIT_SIGNAL(gone);
    }
    // Once every box is closed, the same signal must bring up a visible box again, so the
    // once-at-a-time guard lets go when its box goes.
    tell();
    QCOMPARE(boxes().size(), 1);
    QVERIFY(boxes().first()->isVisible());
}

KOV_WIDGET_TEST_MAIN(tst_UploadNotice)
#include "tst_UploadNotice.moc"
