// Starts as every program of the client starts and prints, one per line: the date column of
// the file dialog's model for the one file in the folder given (what a user reads in a file
// dialog), the LC_TIME a program started by it sees ("-" when unset), and the C library's
// character type locale.
// DateProbe <folder>
#include <base/QtTranslations.h>

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QProcess>
#include <QTextStream>

#include <clocale>

int main(int argc, char *argv[])
{
    QtTranslations::useChineseDates();
    QApplication application(argc, argv);
    if (argc != 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString file = QDir(folder).entryList(QDir::Files).value(0);
    QFileSystemModel model;
    QObject::connect(&model, &QFileSystemModel::directoryLoaded, &application, &QCoreApplication::quit);
    model.setRootPath(folder);
    application.exec();

    QProcess child;
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf %s \"${LC_TIME--}\"")});
    if (!child.waitForFinished(-1))
        return 3;
    // The columns of the file dialog's view: name, size, type, date modified.
    QTextStream(stdout) << model.index(QDir(folder).filePath(file), 3).data().toString() << '\n'
                        << QString::fromLocal8Bit(child.readAllStandardOutput()) << '\n'
                        << std::setlocale(LC_CTYPE, nullptr) << '\n';
    return 0;
}
