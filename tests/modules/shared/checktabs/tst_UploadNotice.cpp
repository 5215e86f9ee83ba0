#include <shared/checktabs/UploadNotice.h>

#include <TestBound.h>
#include <WidgetTest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWidget>

using checktabs::UploadNotice;

// The page's word on an upload the service took whose row could not take it: told beside the
// window, without the focus, once at a time.
class tst_UploadNotice : public QObject
{
    Q_OBJECT

private slots:
    void toldBesideTheWindowOnceAtATime();

private:
    QList<QMessageBox *> boxes() const { return m_window.findChildren<QMessageBox *>(); }

    QWidget m_window;
};

void tst_UploadNotice::toldBesideTheWindowOnceAtATime()
{
    auto *layout = new QVBoxLayout(&m_window);
    auto *typing = new QLineEdit;
    auto *page = new QWidget;
    layout->addWidget(typing);
    layout->addWidget(page);
    m_window.show();
    QVERIFY(QTest::qWaitForWindowActive(&m_window, TestBound::remainingMs()));
    typing->setFocus();
    auto *notice = new UploadNotice(page);

    notice->tell();
    QCOMPARE(boxes().size(), 1);
    QMessageBox *box = boxes().first();
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QString("提示"));
    QCOMPARE(box->text(), QString("文件已上传，但上传记录未能保存，将在下次同步时补全！"));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QVERIFY(box->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // The keys typed go on where they went.
    QCOMPARE(QApplication::focusWidget(), typing);

    // A second word while the first is shown adds none.
    notice->tell();
    QCOMPARE(boxes().size(), 1);

    QSignalSpy gone(box, &QObject::destroyed);
    box->button(QMessageBox::Ok)->click();
    KOV_WAIT_SIGNAL(gone);
    notice->tell();
    QCOMPARE(boxes().size(), 1);
    QVERIFY(boxes().first()->isVisible());
}

KOV_WIDGET_TEST_MAIN(tst_UploadNotice)
#include "tst_UploadNotice.moc"
