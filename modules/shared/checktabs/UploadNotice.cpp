/*
 * Turns an upload worker's three signals into warning boxes beside the page's window. follow
 * creates a notice parented to the page, so it lives as long as the page, and connects each signal
 * to its slot; show keeps at most one box of a kind open.
 */
#include "UploadNotice.h"

#include "UploadWorker.h"

#include <shared/common/BesideMessage.h>

#include <QStringList>

namespace checktabs {

UploadNotice::UploadNotice(QWidget *page)
    : QObject(page)
    , m_page(page)
{
}

void UploadNotice::follow(const UploadWorker *worker, QWidget *page)
{
    auto *notice = new UploadNotice(page);
    connect(worker, &UploadWorker::uploadNotRecorded, notice, &UploadNotice::tell);
    connect(worker, &UploadWorker::uploadAnswerNotKept, notice, &UploadNotice::tellAnswerNotKept);
    connect(worker, &UploadWorker::answersUnreadable, notice, &UploadNotice::tellAnswersUnreadable);
}

void UploadNotice::tell()
{
    show(m_notRecorded, QStringLiteral("文件已上传，但上传记录未能保存，将在下次同步时补全！"));
}

void UploadNotice::tellAnswerNotKept()
{
    show(m_notKept, QStringLiteral("文件已上传，但上传结果未能记录，该文件不会再次上传。"
                                   "请在下次同步后查看任务列表中是否已有该文件的任务！"));
}

void UploadNotice::tellAnswersUnreadable(const QStringList &fileNames)
{
    // A fresh guard on each call, so every list of held-back files gets its own box, unlike the
    // other two kinds.
    QPointer<QMessageBox> shown;
    show(shown, QStringLiteral("上传记录无法读取，以下文件可能已上传，为免重复扣费，未再次上传：\n%1\n"
                               "请在下次同步后查看任务列表中是否已有这些文件的任务；如需重新上传，请重新添加文件。")
                    .arg(fileNames.join(QLatin1Char('\n'))));
}

void UploadNotice::show(QPointer<QMessageBox> &shown, const QString &text)
{
    // The guard empties once its box is destroyed, so a new box of that kind shows only after the
    // last one is gone.
    if (shown)
        return;
    shown = BesideMessage::show(m_page->window(), QMessageBox::Warning, QStringLiteral("提示"), text);
}

} // namespace checktabs
