#pragma once

#include "kovdatabase_global.h"

#include <QMultiMap>
#include <QString>
#include <QStringList>

// Tables of the self-selected real-number service and its pack and segment statistics.
// Static operations on the connection that KOVDataBase::createConnection() opened; any thread.
//
// Task records (user.SHKJ_ZXSH_TASK) are found by ssid; deleting one only marks it, and the
// task reader returns visible tasks only. Pack records (user.SHKJ_ZXSH_TASK_PACKNO) hold at
// most one row per user and pack id. Each writer stores all it was given or nothing: those that
// return int give 0 when it was stored, -1 when not; those that return bool, true when stored.
//
// Age classes: 1 to 7 (days), 30, 90, 180. Carrier codes: "1" China Mobile, "2" China Unicom,
// "3" China Telecom, "6" virtual operators.
class KOVDATABASE_EXPORT ZxshDB
{
public:
    ZxshDB();

    // --- Orders and their packs
    // Records an accepted order: one task in state '0' and, for each id of packnoList
    // ("P1,P2,end"; "end" is skipped), the user's pack record stamped with the current time.
    [[nodiscard]] static int addShkjZxshTask(const QString &ssid, const QString &userCode,
                               const QString &province, const QString &city,
                               const QString &insertTime, const QString &finishTime, int updateDays,
                               const QString &isp, const QString &sltType,
                               const QString &packnoList, const QString &seg, int needNum,
                               int rpNum);
    // Merges the server's task list: a stored task of the user takes the listed state,
    // delivered count and times; an unknown one is inserted. Nothing is deleted.
    [[nodiscard]] static int updateShkjZxshTaskInfos(const QMultiMap<QString, QString> &rows,
                                       const QString &userCode);
    // Records every pack of the server's pack list (row map) for the user.
    [[nodiscard]] static int updateShkjZxshSltPacknos(const QMultiMap<QString, QString> &rows,
                                        const QString &userCode);
    // Sets the state of every task with this ssid, of any user.
    [[nodiscard]] static int updateZxshDealStatus(const QString &ssid, const QString &dealStatus);
    // Hides every task with this ssid, of any user.
    [[nodiscard]] static bool delShkjZxshTaskByID(const QString &ssid);

    // The user's visible tasks as a row map; filter "1" downloaded ('3'), "2" states up to
    // '2', anything else all.
    static QMultiMap<QString, QString> getShkjZxshTasksByUser(const QString &userCode,
                                                              const QString &filter);
    // True when the user has at least one pack record.
    static bool validateExistUserPackno(const QString &userCode);
    // True when any user of this client has ordered the pack; false for an empty userCode.
    static bool validatePacknoSelected(const QString &packno, const QString &userCode);

    // --- Pack and segment statistics (in-memory tables, replaced by every load)
    // Empties the pack statistics.
    [[nodiscard]] static bool deletePackRealPnum();
    // Loads a pack statistics file (packid,packnum,isp,updatedays,dlcount; GBK) in place of
    // the current statistics, then deletes the file when it lies in TempFolder. The first
    // two arguments are not used.
    [[nodiscard]] static bool updatePackRealPnum(const QString &type, const QString &region,
                                   const QString &filePath);
    // Offered packs of an age class and carrier ("0": all), ordered by age and then at random,
    // each as "packid,packnum,isp,updatedays,dlcount,packno" where packno is empty unless a
    // user has ordered the pack. state "1" keeps ordered packs (none for an empty userCode),
    // "2" packs not ordered, anything else all. city is not used.
    static QStringList getShkjZxshPackRealPnum(int updateDays, const QString &isp,
                                               const QString &city, const QString &userCode,
                                               const QString &state);
    // Loads a segment statistics file (seg,s1..s10; GBK) like updatePackRealPnum.
    [[nodiscard]] static bool updateSegRealPnum(const QString &type, const QString &region,
                                  const QString &filePath);
    // The city's segments as "seg,s1,...,s10" for a carrier ("1", "2", "3"; anything else
    // all), with a positive count in the age class when one is given.
    static QStringList getShkjZxshSegRealPnum(int updateDays, const QString &isp,
                                              const QString &city);
};
