#pragma once

#include <QString>

#include "CppSQLite3DB.h"
#include "ZelBLLGlobal.h"

// Products, units and stock queries. Holds no state.
class ZELBLL_EXPORT CProductBLL {
public:
    CProductBLL() = default;
    virtual ~CProductBLL() = default;
    CProductBLL(const CProductBLL&) = default;
    CProductBLL& operator=(const CProductBLL&) = default;

    // ---- Products and units
};
