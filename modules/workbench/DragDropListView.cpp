/*
 * Accepts drags of local .txt files into a list view and emits their paths on drop. Drag enter and
 * drag move both go through answerDrag, and the drop applies the same file filter again.
 */
#include "DragDropListView_p.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

DragDropListView::DragDropListView(QWidget *parent)
    : QListView(parent)
{
    setAcceptDrops(true);
    setViewMode(QListView::IconMode);
}

DragDropListView::~DragDropListView() = default;

QStringList DragDropListView::getTxtFiles(const QList<QUrl> &urls)
{
    QStringList files;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        // The suffix is the text after the last dot and is compared case-sensitively: "a.tar.txt"
        // passes and "a.TXT" does not; isFile also rules out folders and paths that no longer
        // exist.
        const QFileInfo info(url.toLocalFile());
        if (info.suffix() == QLatin1String("txt") && info.isFile())
            files.append(url.toLocalFile());
    }
    return files;
}

void DragDropListView::resizeEvent(QResizeEvent *)
{
    // Lays the items out again for the new width.
    setFlow(QListView::TopToBottom);
}

// A QDragEnterEvent is a QDragMoveEvent, so one function answers both; it checks the files on disk
// on every move over the view.
void DragDropListView::answerDrag(QDragMoveEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data->hasFormat(QStringLiteral("text/uri-list")) && !getTxtFiles(data->urls()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragDropListView::dragEnterEvent(QDragEnterEvent *event)
{
    answerDrag(event);
}

void DragDropListView::dragMoveEvent(QDragMoveEvent *event)
{
    answerDrag(event);
}

void DragDropListView::dropEvent(QDropEvent *event)
{
    const QStringList files = getTxtFiles(event->mimeData()->urls());
    if (!files.isEmpty())
        emit filesDragDropped(files);
}
