#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

// Drives the modal dialogs a test's action opens, Qt's message boxes and the module's own
// dialogs alike: every 20 ms the active modal widget not seen before gets the next queued
// step; a dialog without a step left is rejected, so no test blocks. A step that starts a
// blocking call must schedule it (QTimer::singleShot), so that the driver can answer the
// boxes that call shows. Message boxes' titles and texts are recorded.
class ModalDriver
{
public:
    using Step = std::function<void(QWidget *)>;

    ModalDriver()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    void then(const Step &step) { m_steps.append(step); }
    // A message box: press this button.
    void press(QMessageBox::StandardButton button)
    {
        then([button](QWidget *widget) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box && box->button(button))
                box->button(button)->click();
            else if (auto *dialog = qobject_cast<QDialog *>(widget))
                dialog->reject();
        });
    }

    QStringList titles() const { return m_titles; }
    QStringList texts() const { return m_texts; }

private:
    void poll()
    {
        QWidget *widget = QApplication::activeModalWidget();
        if (!widget || !widget->isVisible())
            return;
        for (const QPointer<QWidget> &seen : qAsConst(m_seen)) {
            if (seen == widget)
                return;
        }
        m_seen.append(widget);
        if (auto *box = qobject_cast<QMessageBox *>(widget)) {
            m_titles.append(box->windowTitle());
            m_texts.append(box->text());
        }
        if (!m_steps.isEmpty()) {
            m_steps.takeFirst()(widget);
        } else if (auto *dialog = qobject_cast<QDialog *>(widget)) {
            dialog->reject();
        }
    }

    QTimer m_timer;
    QList<Step> m_steps;
    QList<QPointer<QWidget>> m_seen;
    QStringList m_titles;
    QStringList m_texts;
};
