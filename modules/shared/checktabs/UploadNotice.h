#pragma once

#include <QObject>
#include <QPointer>

class QMessageBox;
class QWidget;

namespace checktabs {

// Tells the user, beside the page's window, that a file went to the service but its upload row
// could not take the answer (UploadWorker::uploadNotRecorded): the file is not sent again and a
// later pass completes the row. One message at a time. Graphical thread.
class UploadNotice : public QObject
{
    Q_OBJECT

public:
    // A child of page.
    explicit UploadNotice(QWidget *page);

public slots:
    void tell();

private:
    QWidget *const m_page;
    QPointer<QMessageBox> m_shown;
};

} // namespace checktabs
