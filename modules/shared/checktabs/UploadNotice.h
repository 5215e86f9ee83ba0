#pragma once

#include <QObject>
#include <QPointer>

class QMessageBox;
class QString;
class QStringList;
class QWidget;
class UploadWorker;

namespace checktabs {

// Tells the user, beside the page's window, what became of files the upload pass submitted whose
// rows could not take the service's answer (UploadWorker): none is sent again. One message of a
// kind at a time. Graphical thread.
class UploadNotice : public QObject
{
    Q_OBJECT

public:
    // A child of page.
    explicit UploadNotice(QWidget *page);
    // A notice of page that tells what worker reports.
    static void follow(const UploadWorker *worker, QWidget *page);

public slots:
    // The answer is kept (UploadWorker::uploadNotRecorded): a later pass completes the row.
    void tell();
    // The answer could not be kept either (UploadWorker::uploadAnswerNotKept).
    void tellAnswerNotKept();
    // The kept answers could not be read: the files named are held back
    // (UploadWorker::answersUnreadable). Each time.
    void tellAnswersUnreadable(const QStringList &fileNames);

private:
    void show(QPointer<QMessageBox> &shown, const QString &text);

    QWidget *const m_page;
    QPointer<QMessageBox> m_notRecorded;
    QPointer<QMessageBox> m_notKept;
};

} // namespace checktabs
