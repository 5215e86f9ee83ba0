/*
 * Configures RealPnumQuery for segment statistics: "segtj" files with no emptying step.
 */
#include "QuerySegRealPnum_p.h"

#include <database/ZxshDB.h>
#include <vorn-client/VornLink2.h>

namespace {

// Kept separate from the pack counter, so segment and pack queries never overtake each other.
std::atomic_int latestQuery{0};

} // namespace

QuerySegRealPnum::QuerySegRealPnum(QObject *parent)
    : RealPnumQuery({&vorn::VornLink2::getSegRealPnumInfo, false, QStringLiteral("segtj"),
                     QStringLiteral("RespGetSegRealPnumInfo"), nullptr,
                     &ZxshDB::updateSegRealPnum, &latestQuery},
                    parent)
{
}
