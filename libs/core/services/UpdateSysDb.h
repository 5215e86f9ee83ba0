#pragma once

#include <core/engine/kovcore_global.h>

#include <QObject>
#include <QString>

#include <memory>

struct DataConfig;

// Refreshes the configuration rows and tables from the data-configuration document whose
// address the database holds ("dataconfig_url"). One object per refresh, used in the thread
// that made it; the fetch blocks that thread for at most 10000 ms in a local event loop.
class KOVCORE_EXPORT UpdateSysDb : public QObject
{
    Q_OBJECT

public:
    UpdateSysDb();
    ~UpdateSysDb() override;

    // Fetches, reads and stores the document. Empty items keep what is stored, and so do
    // malformed hosts, ports and links. False, with nothing stored, when the document did not
    // arrive whole within the time limit or is not a configuration document; false too when an
    // item could not be stored (that item keeps what is stored, the others are stored).
    [[nodiscard]] bool updateDataBase();

    // Fetches the document and reads it into the object's record (adding to earlier reads).
    bool getServerConfig();
    // The body of url, or "" when it did not arrive whole within the time limit.
    QString downloadFile(const QString &url);

private:
    QString m_url;
    std::unique_ptr<DataConfig> m_config;
};
