#pragma once

#include <TestBound.h>

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Runs a common archive tool (unzip, zip, 7z) as an independent reader or writer of the
// archives under test. Returns its exit code, -1 when it could not run; *output gets its
// standard output.
inline int runArchiveTool(const QString &tool, const QStringList &arguments,
                          QByteArray *output = nullptr, const QString &workingDirectory = QString())
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return -1;
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    if (!TestBound::waitForProcess(process, QStringLiteral("the tool")) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitCode();
}
