#pragma once

#include "kovdatabase_global.h"

#include <QString>

// The rows of the system database that belong to the machine rather than to the user's data:
// every configuration row that names a program to run, a file to load or a host or address to
// reach (names ending in "_name", "_host" or "_url", such as "appupdate_name", "sso_host",
// "vorn_host", "dataconfig_url"), and the server-supplied tables of hosts, service parameters
// and advertisement links (client_config, srv_param, ad, page_ad). A restored backup takes
// them from the machine, so that a backup can neither choose the updater's command nor send
// the client to another host. Opens a connection of its own; any thread.
class KOVDATABASE_EXPORT MachineSettings
{
public:
    // Replaces those rows of the system database at restoredPath with the ones of liveSysPath.
    // The file is written only when they differ. False when either file cannot be read or the
    // rows cannot be written; the file is then as it was.
    static bool carryInto(const QString &restoredPath, const QString &liveSysPath,
                          const QString &password);
};
