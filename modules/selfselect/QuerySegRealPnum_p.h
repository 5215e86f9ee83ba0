#pragma once

#include "RealPnumQuery_p.h"

// Loads the segment statistics of a region (the segment and ten figures) into the segment statistics table.
class QuerySegRealPnum : public RealPnumQuery
{
    Q_OBJECT

public:
    explicit QuerySegRealPnum(QObject *parent = nullptr);
};
