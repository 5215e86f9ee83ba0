#pragma once

#include <QListView>

// The segment list of the workbench's segment selection dialog: an icon grid of read-only
// items with extended selection, which asks its dialog to recount the selection after every
// mouse release.
class CustomListView : public QListView
{
    Q_OBJECT

public:
    explicit CustomListView(QWidget *parent = nullptr);
    ~CustomListView() override;

signals:
    void updateSelectedSegmentCount();

protected:
    // Only emits updateSelectedSegmentCount(); the view's own release handling is skipped.
    void mouseReleaseEvent(QMouseEvent *event) override;
};
