#pragma once

#include <QAbstractItemModel>
#include <QApplication>
#include <QTreeView>
#include <QtTest>

// Moves as a keyboard user does: the tree's cursor by the arrow keys, the focus by Tab.
namespace KeyWalk {

// Walks the cursor of tree, which has the focus, to the item at index under a top-level item:
// Home, Down to its parent, Right to open it, Down to the item. True when it got there.
inline bool treeTo(QTreeView *tree, const QModelIndex &index)
{
    const QModelIndex parent = index.parent();
    QTest::keyClick(tree, Qt::Key_Home);
    for (int step = 0; step < tree->model()->rowCount() && tree->currentIndex() != parent; ++step)
        QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Right);
    for (int step = 0; step <= index.row() && tree->currentIndex() != index; ++step)
        QTest::keyClick(tree, Qt::Key_Down);
    return tree->currentIndex() == index;
}

// Presses Tab until target has the focus, at most presses times. True when it has it.
inline bool tabTo(const QWidget *target, int presses = 10)
{
    for (int press = 0; press < presses && QApplication::focusWidget() != target; ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

} // namespace KeyWalk
