/*
 * Draws a check box over one header section and toggles it when that section is pressed.
 * mousePressEvent flips m_checked, emits selected() or unselected() and repaints the section;
 * paintSection draws the ordinary section first and then the box in the state m_checked holds, so
 * m_checked is the only state the two share.
 */
#include "XCheckBoxHeaderView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace {

// The box sits at a fixed place from the start of the check section.
const int kBoxLeftMargin = 10;
const int kBoxTop = 5;
const int kBoxSize = 15;

} // namespace

XCheckBoxHeaderView::XCheckBoxHeaderView(Qt::Orientation orientation, int checkSection,
                                         QWidget *parent)
    : QHeaderView(orientation, parent)
    , m_checkSection(checkSection)
{
}

XCheckBoxHeaderView::~XCheckBoxHeaderView() = default;

void XCheckBoxHeaderView::mousePressEvent(QMouseEvent *event)
{
    // The toggle happens before the base handler, which still gets every press, in this section or
    // not.
    if (visualIndexAt(event->x()) == m_checkSection) {
        m_checked = !m_checked;
        if (m_checked)
            emit selected();
        else
            emit unselected();
        updateSection(m_checkSection);
    }
    QHeaderView::mousePressEvent(event);
}

void XCheckBoxHeaderView::paintSection(QPainter *painter, const QRect &rect,
                                       int logicalIndex) const
{
    // Saving and restoring keeps whatever the base painting changes on the painter away from the
    // box drawn next.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex != m_checkSection)
        return;

    // The box's left edge is the margin plus the sizes of the sections before the check section:
    // with sizes 40 and 60 and check section 2, left is 10 + 40 + 60 = 110.
    int left = kBoxLeftMargin;
    for (int section = 0; section < m_checkSection; ++section)
        left += sectionSize(section);
    QStyleOptionButton option;
    option.rect = QRect(left, kBoxTop, kBoxSize, kBoxSize);
    option.state = m_checked ? QStyle::State_On : QStyle::State_Off;
    style()->drawControl(QStyle::CE_CheckBox, &option, painter);
}
