#pragma once

#include "kovdatabase_global.h"

#include <QMultiMap>
#include <QString>
#include <QStringList>

// Task records of the real-number quick check (user.SHXZ_SHKJ), one per ltf id.
// Static operations on the connection that KOVDataBase::createConnection() opened; any thread.
//
// Row maps use the keys "uqrycode", "detail", "hmzs", "ltf_tj", "ltf_list", "forecast_tj",
// "forecast_list", "inserttime", "finishtime", "dealstatus", "ltfid", "memo". Deleting a
// record only marks it; the getters return visible records only (ISDEL 'N', NULL or empty).
// The merge returns 0 when every part was stored and the cached-path update 0 when the record
// took the path, the deletion 0 when stored, else -1.
class KOVDATABASE_EXPORT ShkjDB
{
public:
    ShkjDB();

    // Merges the server's task list (row map) for userCode, writing only what changed, a part
    // at a time: unfinished records ('0', '1') of every user go unless listed and are taken
    // anew from the list (visible, without cache path), other listed records are updated in
    // place (cache path and deletion mark kept), and the upload-queue row (module "shkj",
    // userCode) of every listed ltf id gives way to the record.
    [[nodiscard]] static int updateShkjCheckInfos(const QMultiMap<QString, QString> &rows,
                                    const QString &userCode);

    // The user's visible records; with a non-empty dealStatus only those in that status.
    static QMultiMap<QString, QString> getShkjCheckInfos(const QString &userCode);
    static QMultiMap<QString, QString> getShkjCheckInfos(const QString &userCode,
                                                         const QString &dealStatus);

    // Path of the record's downloaded result file; "" when none is stored.
    static QString getShkjCachePath(const QString &ltfId);
    // Stores the path of the downloaded result and marks the record downloaded ('3').
    [[nodiscard]] static int updateShkjCachePath(const QString &ltfId, const QString &path);
    // Hides the record; it stays in the table.
    [[nodiscard]] static int delShkjByID(const QString &ltfId);
};
