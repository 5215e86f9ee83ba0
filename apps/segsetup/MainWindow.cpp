/*
 * Runs the base segment update on its own thread behind the window and ties the window's end to
 * the thread's. stopUpdate aborts the thread, waits for it and deletes it, then clears m_update,
 * so any later call from killme, closeEvent or the destructor does nothing.
 */
#include "MainWindow.h"
#include "ui_MainWindow.h"

#include <numchk-client/SegmentUpdate.h>

#include <QCloseEvent>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , m_update(new numchk::SegmentUpdate)
{
    ui->setupUi(this);
    m_update->setMethod(numchk::UpdateBaseSeg);
    connect(m_update, &numchk::SegmentUpdate::updateFinished, this, &MainWindow::killme);
    m_update->start(QThread::InheritPriority);
}

MainWindow::~MainWindow()
{
    stopUpdate();
    delete ui;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Closed from outside (at log-off, say): the update must not outlive the window.
    stopUpdate();
    event->accept();
}

void MainWindow::killme()
{
    stopUpdate();
    close();
}

void MainWindow::stopUpdate()
{
    if (!m_update)
        return;
    m_update->abort();
    m_update->wait();
    delete m_update;
    m_update = nullptr;
}
