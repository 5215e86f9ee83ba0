#pragma once

#include <QList>
#include <QListView>
#include <QStringList>
#include <QUrl>

// A list view that takes number files dropped from the desktop or a file manager: it accepts
// a drag that brings at least one local ".txt" file and reports the paths of those files.
class DragDropListView : public QListView
{
    Q_OBJECT

public:
    explicit DragDropListView(QWidget *parent = nullptr);
    ~DragDropListView() override;

    // The local paths among urls of files (not folders) whose suffix is "txt" exactly.
    static QStringList getTxtFiles(const QList<QUrl> &urls);

signals:
    void filesDragDropped(const QStringList &files);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Accepts the drag when it brings number files; refuses it otherwise.
    static void answerDrag(QDragMoveEvent *event);
};
