#pragma once

#include "RealPnumQuery_p.h"

// Loads the pack statistics of a region (packid, packnum, isp, updatedays, dlcount) into the pack table that the pack dialog lists; the table is emptied when the query starts, so a failed query leaves it empty.
class QueryPackRealPnum : public RealPnumQuery
{
    Q_OBJECT

public:
    explicit QueryPackRealPnum(QObject *parent = nullptr);
};
