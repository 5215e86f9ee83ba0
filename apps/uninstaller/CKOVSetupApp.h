#pragma once

#include <win/SingleInstanceLock.h>

#include <QString>

// The uninstaller program: refuses to run while the client (or another uninstaller) holds the
// lock "Halvane", asks for confirmation, then runs the progress dialog. The lock is held for
// the object's life.
class CKOVSetupApp
{
public:
    // programPath: the uninstaller's own program file, beside which "install.xml" lies.
    explicit CKOVSetupApp(const QString &programPath);

    // The whole run; blocks in the modal dialogs and returns when the program is to end.
    void InitInstance();

private:
    QString m_programPath;
    SingleInstanceLock m_lock;

    Q_DISABLE_COPY(CKOVSetupApp)
};
