/*
 * Configures a read-only, static icon grid that allows extended selection without drag and drop.
 * After every mouse release it asks its dialog to recount the selected items.
 */
#include "CustomListView_p.h"

CustomListView::CustomListView(QWidget *parent)
    : QListView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setMovement(QListView::Static);
    setLayoutMode(QListView::SinglePass);
    setViewMode(QListView::IconMode);
    // With the rubber band hidden, a drag selects items without showing a rectangle.
    setSelectionRectVisible(false);
}

CustomListView::~CustomListView() = default;

void CustomListView::mouseReleaseEvent(QMouseEvent *)
{
    emit updateSelectedSegmentCount();
}
