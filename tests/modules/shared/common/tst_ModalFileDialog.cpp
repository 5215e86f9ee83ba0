#include <shared/common/AccountState.h>
#include <shared/common/ModalFileDialog.h>
#include <shared/common/ServerMessage.h>

#include <DialogAnswerer.h>
#include <TestBound.h>
#include <WidgetTest.h>

#include <QAbstractItemView>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The modal choices of a widget that goes while they are open (the window closes under
// them): the dialog goes with its parent, the answer is that of a cancel, nothing crashes.
// Qt's static file dialogs and message boxes keep theirs on the stack, which the parent's end
// destroys a second time.
class tst_ModalFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void chosenFileIsAnswered();
    void typedNameGetsTheFiltersOneExtension_data();
    void typedNameGetsTheFiltersOneExtension();
    void replacingAsksByTheNameSaved_data();
    void replacingAsksByTheNameSaved();
    void typedFolderIsOpened_data();
    void typedFolderIsOpened();
    void nameTypedOutOfTheFolderIsSaved_data();
    void nameTypedOutOfTheFolderIsSaved();
    void savePrefixKeepsTheNameTyped_data();
    void savePrefixKeepsTheNameTyped();
    void manyPastedNamesAreAllTaken();
    void parentDeletedWhileOpen_data();
    void parentDeletedWhileOpen();
    void fileDialogOpensAtItsRoomySize_data();
    void fileDialogOpensAtItsRoomySize();
};

void tst_ModalFileDialog::chosenFileIsAnswered()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("名单.txt"));
    QWidget parent;
    DialogAnswerer answerer;
    answerer.chooseFile(path);
    QCOMPARE(ModalFileDialog::saveFileName(&parent, QStringLiteral("导出文件"), folder.path(), QString()), path);
    QCOMPARE(answerer.seenTitles(), QStringList{"导出文件"});
}

void tst_ModalFileDialog::typedNameGetsTheFiltersOneExtension_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("a result archive") << QStringLiteral("ZIP Files (*.zip)") << QStringLiteral("r") << QStringLiteral("r.zip");
    QTest::newRow("a backup") << QStringLiteral("Backup Files (*.bak)") << QStringLiteral("r") << QStringLiteral("r.bak");
    QTest::newRow("an export") << QStringLiteral("Text Files (*.txt)") << QStringLiteral("名单") << QStringLiteral("名单.txt");
    QTest::newRow("a name with an extension of its own")
        << QStringLiteral("ZIP Files (*.zip)") << QStringLiteral("r.v1") << QStringLiteral("r.v1");
    QTest::newRow("a name with the filter's extension")
        << QStringLiteral("ZIP Files (*.zip)") << QStringLiteral("r.zip") << QStringLiteral("r.zip");
    QTest::newRow("a name with an extension of another kind")
        << QStringLiteral("ZIP Files (*.zip)") << QStringLiteral("r.txt") << QStringLiteral("r.txt");
    QTest::newRow("a name ending in a dot") << QStringLiteral("ZIP Files (*.zip)") << QStringLiteral("r.")
                                            << QStringLiteral("r.zip");
    QTest::newRow("a name ending in dots") << QStringLiteral("ZIP Files (*.zip)") << QStringLiteral("r..")
                                           << QStringLiteral("r.zip");
    QTest::newRow("a name with the filter's extension ending in a dot")
        << QStringLiteral("ZIP Files (*.zip)") << QStringLiteral("r.zip.") << QStringLiteral("r.zip");
    QTest::newRow("a name with the filter's extension in capitals ending in dots")
        << QStringLiteral("ZIP Files (*.zip)") << QStringLiteral("r.ZIP..") << QStringLiteral("r.ZIP");
    QTest::newRow("a name ending in a date") << QStringLiteral("Backup Files (*.bak)")
                                             << QStringLiteral("backup2026.12.16")
                                             << QStringLiteral("backup2026.12.16.bak");
    QTest::newRow("a name ending in a Chinese word") << QStringLiteral("Text Files (*.txt)")
                                                     << QStringLiteral("名单.最终") << QStringLiteral("名单.最终.txt");
    QTest::newRow("a name in a folder with a dot") << QStringLiteral("ZIP Files (*.zip)")
                                                   << QStringLiteral("v2.1/r") << QStringLiteral("v2.1/r.zip");
    QTest::newRow("a name of dots only") << QStringLiteral("ZIP Files (*.zip)") << QStringLiteral("...")
                                         << QStringLiteral("...");
    QTest::newRow("a filter of two extensions") << QStringLiteral("Files (*.txt *.csv)") << QStringLiteral("r")
                                               << QStringLiteral("r");
    QTest::newRow("no filter") << QString() << QStringLiteral("r") << QStringLiteral("r");
}

namespace {

// The process's working folder, elsewhere than the dialogs' folders, while it lives.
class ProcessFolder
{
public:
    ProcessFolder()
        : m_before(QDir::currentPath())
    {
        QDir::setCurrent(m_folder.path());
    }
    ~ProcessFolder() { QDir::setCurrent(m_before); }
    QDir dir() const { return QDir(m_folder.path()); }

private:
    const QString m_before;
    QTemporaryDir m_folder;
};

} // namespace

// A name typed without an extension of its own, in a save dialog whose filter names one, is the
// name of a file of that kind, also where the process's working folder holds a folder of that
// name.
void tst_ModalFileDialog::typedNameGetsTheFiltersOneExtension()
{
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("v2.1")));
    const ProcessFolder working;
    QVERIFY(working.dir().mkpath(typed));
    QWidget parent;
    DialogAnswerer answerer;
    answerer.handle([&typed](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
        static_cast<QDialog *>(dialog)->accept();
    });
    QCOMPARE(ModalFileDialog::saveFileName(&parent, QStringLiteral("另存为"), folder.path(), filter),
             folder.filePath(saved));
    QCOMPARE(answerer.answered(), 1);
}

void tst_ModalFileDialog::replacingAsksByTheNameSaved_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<bool>("replace");
    const QString zip = QStringLiteral("ZIP Files (*.zip)");
    const QString bak = QStringLiteral("Backup Files (*.bak)");
    QTest::newRow("replaced") << zip << QStringLiteral("r") << QStringLiteral("r.zip") << true;
    QTest::newRow("kept") << zip << QStringLiteral("r") << QStringLiteral("r.zip") << false;
    QTest::newRow("a name ending in a dot, replaced") << zip << QStringLiteral("r.") << QStringLiteral("r.zip") << true;
    QTest::newRow("a name ending in a dot, kept") << zip << QStringLiteral("r.") << QStringLiteral("r.zip") << false;
    QTest::newRow("the filter's extension and a dot, replaced")
        << zip << QStringLiteral("r.zip.") << QStringLiteral("r.zip") << true;
    QTest::newRow("a date, replaced") << bak << QStringLiteral("backup2026.12.16")
                                      << QStringLiteral("backup2026.12.16.bak") << true;
}

// A name typed where the file it is saved as exists ("r" or "r." where "r.zip" is): the dialog
// asks before the file is replaced, naming it, also where a file of the name as typed lies.
void tst_ModalFileDialog::replacingAsksByTheNameSaved()
{
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(bool, replace);
    QTemporaryDir folder;
    for (const QString &name : {saved, typed}) {
        QFile existing(folder.filePath(name));
        QVERIFY(existing.open(QIODevice::WriteOnly));
    }
    QWidget parent;
    DialogAnswerer answerer;
    // Accepted once the answer has returned: the answerer takes the question that comes then.
    answerer.handle([&typed](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
        QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog *>(dialog)->accept(); });
    });
    answerer.pressButton(replace ? QDialogButtonBox::Yes : QDialogButtonBox::No);
    // Kept, the file dialog stays open: it is cancelled.
    if (!replace)
        answerer.reject();
    const QString chosen = ModalFileDialog::saveFileName(&parent, QStringLiteral("另存为"), folder.path(), filter);
    QCOMPARE(chosen, replace ? folder.filePath(saved) : QString());
    QCOMPARE(answerer.answered(), replace ? 2 : 3);
    const QString question = answerer.seenTexts().value(1);
    QVERIFY2(question.contains(saved), qPrintable(question));
}

void tst_ModalFileDialog::typedFolderIsOpened_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a name without a dot") << QStringLiteral("existdir");
    QTest::newRow("a name ending in digits after a dot") << QStringLiteral("2026.12");
    QTest::newRow("a Chinese name") << QStringLiteral("批次");
}

// A folder of the dialog's folder typed into a save dialog is opened, as in Qt's own, the
// process's working folder elsewhere; the name typed next is saved in it.
void tst_ModalFileDialog::typedFolderIsOpened()
{
    QFETCH(QString, name);
    QTemporaryDir folder;
    const QString dated = folder.filePath(name);
    QVERIFY(QDir().mkdir(dated));
    const ProcessFolder working;
    QWidget parent;
    DialogAnswerer answerer;
    QString opened;
    answerer.handle([&opened, &dated](QWidget *widget) {
        auto *dialog = static_cast<QFileDialog *>(widget);
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // Typed: the field has the focus, so that Qt's selection follows what it holds.
        QVERIFY(QTest::qWaitForWindowActive(dialog, TestBound::remainingMs()));
        field->setFocus();
        QVERIFY(field->hasFocus());
        field->setText(QFileInfo(dated).fileName());
        static_cast<QDialog *>(dialog)->accept();
        opened = dialog->directory().absolutePath();
        field->setText(QStringLiteral("r"));
        static_cast<QDialog *>(dialog)->accept();
    });
    QCOMPARE(ModalFileDialog::saveFileName(&parent, QStringLiteral("另存为"), folder.path(),
                                           QStringLiteral("ZIP Files (*.zip)")),
             dated + QStringLiteral("/r.zip"));
    QCOMPARE(opened, dated);
}

void tst_ModalFileDialog::nameTypedOutOfTheFolderIsSaved_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("in the folder above") << QStringLiteral("../r") << QStringLiteral("r.zip");
    QTest::newRow("beside a folder of the name with the extension")
        << QStringLiteral("../x") << QStringLiteral("x.zip");
    QTest::newRow("through the folder above") << QStringLiteral("../sub/r") << QStringLiteral("sub/r.zip");
}

// A name typed with a path out of the dialog's folder is saved where the path leads. On the way,
// ".." selects the folder above in Qt's list, which Qt reads before the name typed; it stays
// selected where the field has not the focus (the save button clicked), and comes back
// selected once Qt has read that folder.
void tst_ModalFileDialog::nameTypedOutOfTheFolderIsSaved()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QTemporaryDir folder;
    const QString inside = folder.filePath(QStringLiteral("sub"));
    QVERIFY(QDir().mkpath(inside + QStringLiteral("/x.zip")));
    QWidget parent;
    DialogAnswerer answerer;
    answerer.handle([&](QWidget *widget) {
        auto *dialog = static_cast<QFileDialog *>(widget);
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
        // The folder above selected, as Qt leaves it.
        auto *list = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
        const QModelIndex above = static_cast<QFileSystemModel *>(list->model())->index(folder.path());
        list->selectionModel()->select(above, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(dialog->selectedFiles(), QStringList{folder.path()});
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save), Qt::LeftButton);
    });
    const QString chosen = ModalFileDialog::saveFileName(&parent, QStringLiteral("另存为"), inside,
                                                         QStringLiteral("ZIP Files (*.zip)"));
    QCOMPARE(QDir::cleanPath(chosen), folder.filePath(saved));
    QCOMPARE(answerer.answered(), 1);
}

void tst_ModalFileDialog::savePrefixKeepsTheNameTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("a date") << QStringLiteral("backup2026.12.16") << QStringLiteral("backup2026.12.16");
    QTest::newRow("an extension of the user's") << QStringLiteral("名单.v2") << QStringLiteral("名单.v2");
    QTest::newRow("an extension of the user's and the filter's")
        << QStringLiteral("名单.v2.txt") << QStringLiteral("名单.v2");
    QTest::newRow("the filter's extension in capitals") << QStringLiteral("名单.TXT") << QStringLiteral("名单");
    QTest::newRow("a name ending in a dot") << QStringLiteral("名单.") << QStringLiteral("名单");
    QTest::newRow("the filter's extension alone") << QStringLiteral(".txt") << QStringLiteral(".txt");
    QTest::newRow("a name of a folder with the filter's extension") << QStringLiteral("x") << QStringLiteral("x");
    QTest::newRow("the same, ending in a dot") << QStringLiteral("x.") << QStringLiteral("x");
}

// An export's files are named after the name typed: only the filter's extension, typed or added,
// is taken off. The files are not the name itself: a folder of that name with the extension
// ("x.txt" for "x") is nothing to open.
void tst_ModalFileDialog::savePrefixKeepsTheNameTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, prefix);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("x.txt")));
    QWidget parent;
    DialogAnswerer answerer;
    answerer.handle([&typed](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
        static_cast<QDialog *>(dialog)->accept();
    });
    QCOMPARE(ModalFileDialog::savePrefix(&parent, QStringLiteral("导出文件"), folder.path(),
                                         QStringLiteral("Text Files (*.txt)"), QFileDialog::DontConfirmOverwrite),
             folder.filePath(prefix));
    QCOMPARE(answerer.answered(), 1);
}

// 5,000 quoted names pasted into the name field of a choice of several files are all taken,
// at once: Qt's dialog matched and selected each one against the folder's list on every change
// (minutes at 100% CPU), and its name field cut them at 32767 characters.
void tst_ModalFileDialog::manyPastedNamesAreAllTaken()
{
    QTemporaryDir folder;
    QStringList expected;
    QStringList quoted;
    for (int i = 0; i < 5000; ++i) {
        const QString name = QStringLiteral("%1.txt").arg(i, 6, 10, QLatin1Char('0'));
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        expected.append(folder.filePath(name));
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    }
    const QString pasted = quoted.join(QLatin1Char(' '));
    QVERIFY(pasted.size() > 50000);

    QWidget parent;
    DialogAnswerer answerer;
    answerer.handle([&pasted](QWidget *dialog) {
        auto *names = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(names);
        names->setFocus();
        names->insert(pasted); // as a paste does
        static_cast<QDialog *>(dialog)->accept();
    });
    QStringList chosen = ModalFileDialog::openFileNames(&parent, QStringLiteral("导入文件"), folder.path(),
                                                        QStringLiteral("Text Files (*.txt)"));
    chosen.sort();
    QCOMPARE(chosen, expected);
}

void tst_ModalFileDialog::parentDeletedWhileOpen_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"open one", "open several", "save", "folder", "message box", "refusal of a blocked state"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

namespace {

// Opens the chosen kind of dialog of parent; its answer as text, empty for a cancel.
QString choose(const QString &kind, QWidget *parent, const QString &folder = QDir::tempPath())
{
    if (kind == QLatin1String("open one"))
        return ModalFileDialog::openFileName(parent, QStringLiteral("打开"), folder, QString());
    if (kind == QLatin1String("open several"))
        return ModalFileDialog::openFileNames(parent, QStringLiteral("打开"), folder, QString()).join(',');
    if (kind == QLatin1String("save"))
        return ModalFileDialog::saveFileName(parent, QStringLiteral("另存为"), folder, QString());
    if (kind == QLatin1String("folder"))
        return ModalFileDialog::existingDirectory(parent, QStringLiteral("设定目录"), folder);
    if (kind == QLatin1String("message box")) {
        const auto pressed = ServerMessage::question(parent, QStringLiteral("确认"), QStringLiteral("继续？"));
        return pressed == QMessageBox::Cancel ? QString() : QString::number(pressed);
    }
    return AccountState::admit(AccountState::NotSignedOn, parent) ? QStringLiteral("admitted") : QString();
}

} // namespace

void tst_ModalFileDialog::parentDeletedWhileOpen()
{
    QFETCH(QString, kind);
    QPointer<QWidget> parent = new QWidget;
    parent->show();
    DialogAnswerer answerer;
    answerer.handle([&parent](QWidget *) { delete parent.data(); });
    QCOMPARE(choose(kind, parent), QString());
    QVERIFY(!parent);
    QCOMPARE(answerer.answered(), 1);
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_ModalFileDialog::fileDialogOpensAtItsRoomySize_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"open one", "open several", "save", "folder"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// 800 x 560, and its size and date columns hold their texts whole: Chinese dates (ctest runs
// this test with LC_TIME=zh_CN.UTF-8, as every program sets it) are longer than English ones.
void tst_ModalFileDialog::fileDialogOpensAtItsRoomySize()
{
    QFETCH(QString, kind);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("批次")));
    QFile file(folder.filePath(QStringLiteral("名单.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(999 * 1024 + 1000, '1'));
    file.close();

    QWidget parent;
    parent.show();
    DialogAnswerer answerer;
    QSize shown;
    QStringList cut;
    answerer.handle([&](QWidget *widget) {
        auto *dialog = static_cast<QFileDialog *>(widget);
        shown = dialog->size();
        auto *model = dialog->findChild<QFileSystemModel *>();
        auto *header = dialog->findChild<QHeaderView *>();
        const QString batch = folder.filePath(QStringLiteral("批次"));
        if (model && header && TestBound::waitUntil([&] { return model->index(batch).isValid(); })) {
            const int margins = 2 * (dialog->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
            QList<QPair<int, QString>> texts{{3, model->index(batch, 3).data().toString()}};
            if (kind != QLatin1String("folder"))
                texts.append({1, model->index(file.fileName(), 1).data().toString()});
            for (const auto &text : qAsConst(texts)) {
                if (text.second.isEmpty()
                    || header->sectionSize(text.first) < dialog->fontMetrics().horizontalAdvance(text.second) + margins)
                    cut << QStringLiteral("%1 in %2 px").arg(text.second).arg(header->sectionSize(text.first));
            }
            if (!texts.first().second.contains(QStringLiteral("午")))
                cut << QStringLiteral("%1 is no Chinese date").arg(texts.first().second);
        } else {
            cut << QStringLiteral("no detail view");
        }
        dialog->reject();
    });
    QCOMPARE(choose(kind, &parent, folder.path()), QString());
    QCOMPARE(shown, QSize(800, 560));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
}

KOV_WIDGET_TEST_MAIN(tst_ModalFileDialog)
#include "tst_ModalFileDialog.moc"
