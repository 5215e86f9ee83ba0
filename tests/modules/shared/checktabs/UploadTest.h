#pragma once

#include "UploadRow.h"

#include <DbTestFixture.h>
#include <ServiceTestHelpers.h>

#include <database/TempFolder.h>

#include <QDir>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QTemporaryDir>
#include <QVector>

#include <functional>
#include <memory>

// What the upload pass's tests of a check module share (tst_UploadWorker.cpp, the pass;
// tst_UploadAnswers.cpp, what the service answered): the module's queue on private copies of
// the databases, and the SOAP test server answering every step (UploadRow), new for each test.
class UploadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

protected:
    using Row = UploadRow::Row;

    static inline const QString Aborted = QStringLiteral("操作被系统中止或暂停");
    static inline const QString FullyTaken = QStringLiteral("上传成功，号码全部接收。");
    static inline const QString PartlyTaken = QStringLiteral("上传成功，文件中含有部分非法数据。");
    static inline const QString ServerId = QStringLiteral("T-1");
    static inline const QString Detail = QStringLiteral("共8000个，无效3个");

    static QStringList repeated(const QString &text, int count);
    // The calls of a full pass over a file of packs packs.
    static QStringList fullPass(int packs);

    UploadRow::File file(const QString &kind) { return UploadRow::file(kind, m_files.path()); }
    int queue(const UploadRow::File &file, const QString &clientId = UploadRow::ClientId,
              const QString &userCode = UploadRow::UserCode, const QString &module = UploadRow::ModuleId);
    static Row row(int fileId);
    static int stateOf(int fileId);
    static std::unique_ptr<UploadWorker> worker(const Row &account = UploadRow::account(),
                                                const QString &clientId = UploadRow::ClientId,
                                                std::function<void()> beforeSubmit = {});
    static bool runPass(UploadWorker &worker);
    QVector<SoapTestServer::Request> requestsOf(const QString &method) const
    {
        return ServiceTest::requestsOf(*m_server, method);
    }
    QStringList methods() const { return ServiceTest::methods(*m_server); }
    static QString packsFolder() { return TempFolder::path() + QStringLiteral("/kovsplit"); }
    // The files of kept answers beside user.db.
    QStringList keptFiles() const
    {
        return QDir(m_database->userDir()).entryList({QStringLiteral("upload-*")}, QDir::Files);
    }
    QString keptPath() const;
    // What the kept answers file holds, by file id.
    QMap<int, QJsonObject> keptAnswers() const;
    // The unreadable answers files put aside, files or folders.
    QStringList putAside() const;

    QTemporaryDir m_temp;
    QTemporaryDir m_files;
    std::unique_ptr<DbTestFixture> m_database;
    std::unique_ptr<SoapTestServer> m_server;
};
