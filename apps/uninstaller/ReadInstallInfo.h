#pragma once

#include "CInstallInfo.h"

#include <QString>

// Reads "install.xml" at path. Never fails as such: whatever is missing, unreadable or out of
// the expected order stays empty, and the caller decides. The children of the root,
// "install_dir" and "reg" are found only in the order of the format.
CInstallInfo ReadInstallInfo(const QString &path);

// The value of an environment variable; "" when it is not set.
QString GetEnvVar(const QString &name);
