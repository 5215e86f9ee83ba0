#pragma once

#include <core/engine/kovcore_global.h>

#include <QHeaderView>

// A header that draws a check box in one section (initially off) and toggles it when that
// section is pressed: selected() when it turns on, unselected() when it turns off. What the
// check box selects is up to the owner.
class KOVCORE_EXPORT XCheckBoxHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    XCheckBoxHeaderView(Qt::Orientation orientation, int checkSection, QWidget *parent = nullptr);
    ~XCheckBoxHeaderView() override;

signals:
    void selected();
    void unselected();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    bool m_checked = false;
    int m_checkSection;
};
