#include "Launcher.h"

#include "KeptFilesTelling.h"
#include "StagedRestores.h"

#include <base/DebugLine.h>
#include <base/StorageRefusal.h>
#include <common/AppEnvironment.h>
#include <core/engine/PublicationFolders.h>
#include <core/services/HardWareManage.h>
#include <core/services/UpdateSysDb.h>
#include <core/services/VersionCheck.h>
#include <database/DatabaseFileCheck.h>
#include <database/KOVDataBase.h>
#include <database/UserFolder.h>
#include <mainwindow/SplashPicture.h>
#include <shared/common/BesideMessage.h>
#include <win/Registry.h>
#include <win/SingleInstanceLock.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QRect>
#include <QResource>
#include <QSize>
#include <QSplashScreen>
#include <QTextCodec>

namespace {

const char kTitle[] = "Halvane";
// The files a message about returned files names; the rest are in its details.
constexpr int kShownReturns = 10;

QString inProgramFolder(const QString &programFolder, const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || QFileInfo(path).isAbsolute())
        return path;
    return QDir(programFolder).filePath(path);
}

// A name as a message shows it: isolated from the text around it (U+2068 … U+2069), so that a
// mark of direction in it turns nothing outside it around, and each control or format character
// in it (a line break, a mark of direction) and each separator of lines or paragraphs shown as
// its code ("<U+202E>").
QString shownName(const QString &name)
{
    QString shown = QString(QChar(0x2068));
    for (const uint code : name.toUcs4()) {
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Control || category == QChar::Other_Format
            || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            shown += QStringLiteral("<U+%1>").arg(code, 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += QString::fromUcs4(&code, 1);
    }
    return shown + QChar(0x2069);
}

void tell(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, QString::fromLatin1(kTitle), text, QMessageBox::Ok);
    box.exec();
}

// A path as a message shows it: the system's separators, isolated as a name.
QString shownPath(const QString &path)
{
    return shownName(QDir::toNativeSeparators(path));
}

// Names the file and what is wrong with it. Reinstalling helps a missing or damaged file, not
// one that another program holds, nor a disk without room or a folder that cannot be written.
QString databaseRefusal(const KOVDataBase::ConnectionFailure &failure)
{
    const QString stopped = QStringLiteral("无法加载数据文件，程序无法启动。\n");
    const QString reinstall = QStringLiteral("无法加载数据文件，程序无法启动，请重新运行安装程序。");
    switch (failure.cause) {
    case KOVDataBase::ConnectionFailure::Missing:
        return reinstall + QStringLiteral("\n找不到数据文件 %1。").arg(failure.file);
    case KOVDataBase::ConnectionFailure::Damaged:
        return reinstall + QStringLiteral("\n数据文件 %1 已损坏或不是本程序的数据库。").arg(failure.file);
    case KOVDataBase::ConnectionFailure::InUse:
        return stopped + QStringLiteral("数据文件 %1 正被其他程序使用，请关闭该程序后重新启动本程序。").arg(failure.file);
    case KOVDataBase::ConnectionFailure::NoRoom:
        return stopped
               + QStringLiteral("文件夹 %1 所在的磁盘空间不足，无法写入数据文件 %2，请清理磁盘空间后重新启动本程序。")
                     .arg(shownPath(failure.where), failure.file);
    case KOVDataBase::ConnectionFailure::CannotWrite:
        if (QFileInfo(failure.where).isDir())
            return stopped
                   + QStringLiteral("无法写入数据文件 %1 所在的文件夹 %2，请检查该文件夹的权限，以及其所在磁盘是否以只读方式挂载，"
                                    "然后重新启动本程序。")
                         .arg(failure.file, shownPath(failure.where));
        return stopped
               + QStringLiteral("无法写入数据文件 %1，请检查该文件的权限，以及其所在磁盘是否以只读方式挂载，然后重新启动本程序。")
                     .arg(shownPath(failure.where));
    case KOVDataBase::ConnectionFailure::DiskFault:
        return stopped + QStringLiteral("读写数据文件 %1 时出现磁盘错误，请检查磁盘后重新启动本程序。").arg(shownPath(failure.where));
    case KOVDataBase::ConnectionFailure::None:
    case KOVDataBase::ConnectionFailure::NoConnection:
        break;
    }
    return reinstall;
}

// Why a restore could not be put in place, from the system's error at the file where a step
// failed; where the error is not known, from what the file system shows there.
QString restoreCause(const StagedRestores::Outcome &outcome)
{
    const StorageRefusal refusal = outcome.error ? StorageRefusal::ofError(outcome.error, outcome.path)
                                                 : StorageRefusal::ofPlace(outcome.path);
    switch (refusal.cause) {
    case StorageRefusal::NoRoom:
        return QStringLiteral("文件夹 %1 所在的磁盘空间不足，请清理磁盘空间。").arg(shownPath(refusal.where));
    case StorageRefusal::CannotWrite:
        return (QFileInfo(refusal.where).isDir()
                    ? QStringLiteral("无法写入文件夹 %1，请检查该文件夹的权限，以及其所在磁盘是否以只读方式挂载。")
                    : QStringLiteral("无法写入文件 %1，请检查该文件的权限，以及其所在磁盘是否以只读方式挂载。"))
            .arg(shownPath(refusal.where));
    case StorageRefusal::DiskFault:
        break;
    }
    return QStringLiteral("读写文件 %1 时出现磁盘错误，请检查磁盘。").arg(shownPath(refusal.where));
}

// What the user is told of a restore staged that this start did not apply: why, and what
// became of it. Empty where there is nothing to tell.
QString restoreNotApplied(const StagedRestores::Outcome &outcome)
{
    switch (outcome.kind) {
    case StagedRestores::Outcome::Waiting:
        return QStringLiteral("上次恢复的数据未能生效：") + restoreCause(outcome)
               + QStringLiteral("\n恢复的数据仍保留，将在以后启动程序时生效。");
    case StagedRestores::Outcome::Refused: {
        QStringList paths;
        for (const QString &path : outcome.refusedAs)
            paths.append(shownPath(path));
        return QStringLiteral("上次恢复的数据已损坏，未能生效，已另存为：\n") + paths.join(QLatin1Char('\n'));
    }
    case StagedRestores::Outcome::NothingStaged:
    case StagedRestores::Outcome::Applied:
    case StagedRestores::Outcome::Unfinished:
        break;
    }
    return QString();
}

// What the user is told of a restore that could go neither forward nor back: the databases are
// some of the restore's and some of before, so the client does not open them.
QString restoreUnfinished(const StagedRestores::Outcome &outcome)
{
    return QStringLiteral("上次恢复的数据只有一部分生效：") + restoreCause(outcome)
           + QStringLiteral("\n为免使用不一致的数据，程序无法启动。请解决上述问题后重新启动本程序，程序将完成恢复。");
}

bool askUpgrade(const QString &text)
{
    return QMessageBox::question(nullptr, QStringLiteral("升级"), text,
                                 QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

} // namespace

void Launcher::setUpEnvironment(const QString &programFolder)
{
    AppEnvironment::prepare(programFolder);
    qRegisterMetaType<QList<QStringList>>("QList<QStringList>");
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
}

bool Launcher::ensureSingleInstance(SingleInstanceLock &lock)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        switch (lock.tryLock()) {
        case SingleInstanceLock::Acquired:
            // No other client runs: a lock of the registry file is one a killed client left.
            Registry::dropLeftLock();
            return true;
        case SingleInstanceLock::Failed:
            tell(QMessageBox::Critical, QStringLiteral("系统级错误无法，程序无法启动。"));
            return false;
        case SingleInstanceLock::HeldElsewhere:
            break;
        }
        if (attempt == 0) {
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        }
    }
    tell(QMessageBox::Warning, QStringLiteral("请关闭所有的Halvane程序，然后重试。"));
    return false;
}

bool Launcher::prepareDatabases(const QString &programFolder)
{
    // Before a restore is applied, so that the copies it sets aside keep the user's mode.
    UserFolder::makePrivate(AppEnvironment::userFolder(programFolder));
    const QString password = AppEnvironment::databasePassword();
    const StagedRestores::Outcome restore = StagedRestores::apply(
        programFolder, QDateTime::currentDateTime(),
        [&password](const QString &path, const QString &name) {
            return DatabaseFileCheck::isDatabase(path, name, password);
        },
        [&password](const QString &path) { DatabaseFileCheck::settle(path, password); });
    if (restore.kind == StagedRestores::Outcome::Unfinished) {
        tell(QMessageBox::Critical, restoreUnfinished(restore));
        return false;
    }
    const QString notApplied = restoreNotApplied(restore);
    KOVDataBase::ConnectionFailure failure;
    if (!KOVDataBase::createConnection(password, AppEnvironment::userFolder(programFolder), &failure)) {
        tell(QMessageBox::Critical,
             databaseRefusal(failure) + (notApplied.isEmpty() ? QString() : QLatin1Char('\n') + notApplied));
        return false;
    }
    // A restore not applied stops no start: the client goes on with the databases it had.
    if (!notApplied.isEmpty())
        tell(QMessageBox::Warning, notApplied + QStringLiteral("\n现在显示的是恢复前的数据。"));
    return true;
}

bool Launcher::loadResources(const QString &programFolder)
{
    const QString resource = inProgramFolder(programFolder, KOVDataBase::getResourceName());
    const bool registered = !resource.isEmpty() && QResource::registerResource(resource);
    QFile styleSheet(inProgramFolder(programFolder, KOVDataBase::getQssName()));
    if (!styleSheet.fileName().isEmpty() && styleSheet.open(QIODevice::ReadOnly)) {
        QByteArray bytes = styleSheet.readAll();
        const int end = bytes.indexOf('\0');
        if (end >= 0)
            bytes.truncate(end);
        qApp->setStyleSheet(QTextCodec::codecForLocale()->toUnicode(bytes));
        styleSheet.close();
        if (registered)
            return true;
    }
    tell(QMessageBox::Critical, QStringLiteral("资源文件加载失败，程序无法启动。"));
    return false;
}

namespace {

// The message that tells what came back and what lies in working folders still.
void showKeptFiles(const PublicationFolders::Recovery &recovery, QWidget *window)
{
    const QList<PublicationFolders::Returned> &returned = recovery.returned;
    const QList<PublicationFolders::Lying> &lying = recovery.lying;
    // Nothing to tell, or the window has gone (a message would then outlive it).
    if ((returned.isEmpty() && lying.isEmpty()) || (window && !window->isVisible()))
        return;
    // The files that lie in working folders still, then those that came back after the name of
    // their folder; the lines up to the tenth file's apart, so that a file that lies is in sight
    // however many came back.
    QStringList lines;
    int shownLines = 0;
    int files = 0;
    const auto fileLine = [&](const QString &line) {
        lines.append(line);
        if (++files == kShownReturns)
            shownLines = lines.size();
    };
    for (const PublicationFolders::Lying &file : lying)
        fileLine(PublicationFolders::lyingLine(file, &shownName));
    const QString cameBack = QStringLiteral("以下 %1 个文件已恢复：").arg(returned.size());
    if (!returned.isEmpty() && !lying.isEmpty())
        lines.append(cameBack);
    QString folder;
    for (const PublicationFolders::Returned &file : returned) {
        // A file that had no name of the user's is shown by the one it came back to.
        const QFileInfo name(file.first.isEmpty() ? file.second : file.first);
        if (name.path() != folder) {
            folder = name.path();
            lines.append(QStringLiteral("文件夹：%1").arg(shownName(QDir::toNativeSeparators(folder))));
        }
        const QString returnedTo = QFileInfo(file.second).fileName();
        fileLine(name.filePath() == file.second
                     ? QStringLiteral("“%1”已恢复。").arg(shownName(name.fileName()))
                     : QStringLiteral("已有文件“%1”，原来的文件已另存为“%2”。")
                           .arg(shownName(name.fileName()), shownName(returnedTo)));
    }
    const bool all = files <= kShownReturns;
    auto *box = new QMessageBox(QMessageBox::Information, QString::fromLatin1(kTitle),
                    QStringLiteral("上次导出或比对文件时程序中断，")
                        + (lying.isEmpty() ? cameBack : QStringLiteral("以下 %1 个文件尚未恢复：").arg(lying.size()))
                        + QLatin1Char('\n') + (all ? lines : lines.mid(0, shownLines)).join(QLatin1Char('\n'))
                        + (all ? QString() : QStringLiteral("\n……")),
                    QMessageBox::Ok, window);
    // A name is no markup.
    box->setTextFormat(Qt::PlainText);
    // Every file, where the box cannot show them all.
    if (!all)
        box->setDetailedText(lines.join(QLatin1Char('\n')));
    // It comes when the telling is done, whatever the user does then: neither active nor modal
    // (a modal box takes the keys from the window blocked), so the keys typed go on where they
    // went; it stays over the window until the user closes it.
    box->setDefaultButton(QMessageBox::Ok);
    BesideMessage::show(box, window);
}

} // namespace

void Launcher::returnKeptFiles(KeptFilesTelling &telling, QWidget *window)
{
    QObject::connect(&telling, &KeptFilesTelling::told, window ? static_cast<QObject *>(window) : &telling,
                     [window](const PublicationFolders::Recovery &recovery) { showKeptFiles(recovery, window); });
    // Closing the window ends the telling, and the message with it: the client ends in its
    // close's time, its lock free, and the files lie there for the next start.
    if (window)
        window->installEventFilter(&telling);
    telling.start();
}

bool Launcher::ensureMachineIdentity()
{
    if (!KOVDataBase::getAppHash().isEmpty())
        return true;
    const QString code = HardWareManage().getMachineCode();
    if (code.isEmpty()) {
        tell(QMessageBox::Critical, QStringLiteral("无法验证软件版本!"));
        return false;
    }
    // Every later reading of it would find none: the run would go on as one without a machine code.
    if (!KOVDataBase::updateAppHash(code)) {
        tell(QMessageBox::Critical, QStringLiteral("软件验证信息保存失败，程序无法启动。"));
        return false;
    }
    return true;
}

QSplashScreen *Launcher::showSplash()
{
    auto *splash = new QSplashScreen(SplashPicture::load());
    splash->setEnabled(false);
    splash->show();
    SplashPicture::showMessage(splash, QObject::tr("正在检测程序新版本..."));
    return splash;
}

void Launcher::refreshConfiguration()
{
    // As after a document that did not come: what is stored stays, and the next start refreshes it.
    if (!UpdateSysDb().updateDataBase())
        DebugLine::write(QStringLiteral("Launcher: the configuration is not refreshed"));
}

bool Launcher::isTestMode(const QStringList &arguments)
{
    return arguments.size() >= 2 && arguments.at(1) == QLatin1String("-test");
}

Launcher::VersionDecision Launcher::checkVersion(bool testMode, QSplashScreen *&splash,
                                                 const QString &programFolder)
{
    VersionCheck check;
    if (!check.needUpdate())
        return VersionDecision::Continue;
    const bool force = check.isForce();
    const bool accepted = askUpgrade(
        force ? QStringLiteral("您的客户端版本太低，服务端已不支持，建议您立即升级，是否升级？")
              : QStringLiteral("发现新版本,是否立即升级？"));
    if (!accepted)
        return force ? VersionDecision::Quit : VersionDecision::Continue;
    delete splash;
    splash = nullptr;
    startUpdater(!force && testMode, programFolder);
    return VersionDecision::Quit;
}

bool Launcher::startUpdater(bool testArgument, const QString &programFolder)
{
    QStringList arguments = QProcess::splitCommand(KOVDataBase::getUpdateAppName());
    if (arguments.isEmpty())
        return false;
    const QString program = inProgramFolder(programFolder, arguments.takeFirst());
    if (testArgument)
        arguments.append(QStringLiteral("-test"));
    return QProcess::startDetached(program, arguments, programFolder);
}

QPoint Launcher::placement(const QRect &available, const QSize &window)
{
    return QPoint((available.width() - window.width()) / 2,
                  (available.height() - window.height()) / 2 - 20);
}
