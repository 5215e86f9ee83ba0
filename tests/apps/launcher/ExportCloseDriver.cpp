// Loaded into the built client (LD_PRELOAD), plays a user who closes the window during a
// large export: once the main window stands, it pastes KOV_DRIVER_NUMBERS numbers into the
// workbench, exports them by carrier into the folder KOV_DRIVER_EXPORT_DIR, and as soon as
// the export's working files are there, it closes the main window (QWidget::close(), as the
// close button does). What the folder held at that moment is written to
// <folder>/../at-close.txt; the script checks the rest. A dialog where none is due (a refusal,
// the export's end) ends the client with status 3.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>

namespace {

enum class Step { FindPage, Paste, Pasted, Export, Exporting, Closed };

QString exportFolder()
{
    return QString::fromLocal8Bit(qgetenv("KOV_DRIVER_EXPORT_DIR"));
}

QWidget *mainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(widget) && widget->isVisible())
            return widget;
    }
    return nullptr;
}

QWidget *workbench(QWidget *window)
{
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->inherits("FormVorn"))
            return widget;
    }
    return nullptr;
}

QString numbers(int count)
{
    QString text;
    text.reserve(count * 12);
    // Numbers of many segments and all carriers.
    for (qint64 i = 0; i < count; ++i)
        text += QString::number(13000000000LL + i * 1987) + QLatin1Char('\n');
    return text;
}

void log(const QString &line)
{
    std::fprintf(stderr, "driver: %s\n", qPrintable(line));
}

class Driver : public QObject
{
public:
    Driver()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        m_timer.start();
    }

private:
    void step()
    {
        QWidget *window = mainWindow();
        QWidget *modal = QApplication::activeModalWidget();
        switch (m_step) {
        case Step::FindPage:
            // A box the start shows (a service out of reach) is closed as a user would.
            if (modal) {
                log(QStringLiteral("closing \"%1\"").arg(modal->windowTitle()));
                modal->close();
                return;
            }
            if (!window || !(m_page = workbench(window)))
                return;
            m_window = window;
            m_step = Step::Paste;
            log(QStringLiteral("workbench found"));
            return;
        case Step::Paste:
            QApplication::clipboard()->setText(numbers(qEnvironmentVariableIntValue("KOV_DRIVER_NUMBERS")));
            QMetaObject::invokeMethod(m_page, "on_pastePB_clicked", Qt::QueuedConnection);
            m_step = Step::Pasted;
            return;
        case Step::Pasted:
            if (modal) {
                log(QStringLiteral("refused: \"%1\"").arg(modal->windowTitle()));
                QApplication::exit(3);
                return;
            }
            // The paste has ended once its progress is gone and the count shows.
            if (m_page->findChild<QLabel *>(QStringLiteral("lblProgress"))->isVisible()
                || m_page->findChild<QLabel *>(QStringLiteral("sourcecounterLabel"))->text()
                       == QStringLiteral("当前原始号码：0个"))
                return;
            // The pasted numbers are the source list.
            m_page->findChild<QRadioButton *>(QStringLiteral("sourceRb"))->setChecked(true);
            QMetaObject::invokeMethod(m_page, "on_exportByCorpPB_clicked", Qt::QueuedConnection);
            m_step = Step::Export;
            log(QStringLiteral("pasted: ") + m_page->findChild<QLabel *>(QStringLiteral("sourcecounterLabel"))->text());
            return;
        case Step::Export: {
            if (!modal)
                return;
            auto *files = qobject_cast<QFileDialog *>(modal);
            if (!files) {
                log(QStringLiteral("refused: \"%1\"").arg(modal->windowTitle()));
                QApplication::exit(3);
                return;
            }
            files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                ->setText(exportFolder() + QStringLiteral("/numbers.txt"));
            static_cast<QDialog *>(files)->accept();
            m_step = Step::Exporting;
            log(QStringLiteral("export started"));
            return;
        }
        case Step::Exporting: {
            if (modal) {
                log(QStringLiteral("the export ended before the close: \"%1\"").arg(modal->windowTitle()));
                QApplication::exit(3);
                return;
            }
            // The export writes in a hidden working folder of its own.
            const QStringList held
                = QDir(exportFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            if (held.isEmpty())
                return;
            QFile record(exportFolder() + QStringLiteral("/../at-close.txt"));
            if (record.open(QIODevice::WriteOnly))
                record.write(held.join(QLatin1Char('\n')).toUtf8() + '\n');
            m_step = Step::Closed;
            m_timer.stop();
            log(QStringLiteral("closing during the export"));
            m_window->close();
            return;
        }
        case Step::Closed:
            return;
        }
    }

    QTimer m_timer;
    Step m_step = Step::FindPage;
    QWidget *m_window = nullptr;
    QWidget *m_page = nullptr;
};

void startDriver()
{
    // Made once the application's event loop runs.
    QTimer::singleShot(0, qApp, [] { new Driver; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
