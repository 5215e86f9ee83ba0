/*
 * Configures RealPnumQuery for pack statistics: the table is emptied first, and files carry the
 * "packtj" suffix.
 */
#include "QueryPackRealPnum_p.h"

#include <database/ZxshDB.h>
#include <vorn-client/VornLink2.h>

namespace {

// The newest-query counter, shared by every pack query in the process.
std::atomic_int latestQuery{0};

} // namespace

QueryPackRealPnum::QueryPackRealPnum(QObject *parent)
    : RealPnumQuery({&vorn::VornLink2::getPackRealPnumInfo, true, QStringLiteral("packtj"),
                     QStringLiteral("getPackRealPnumInfo:"),
                     &ZxshDB::deletePackRealPnum, &ZxshDB::updatePackRealPnum, &latestQuery},
                    parent)
{
}
