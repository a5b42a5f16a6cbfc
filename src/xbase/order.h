// One attached index file with what the table needs to keep its keys.
#pragma once

#include "xbase/dbf.h"
#include "xbase/keyexpr.h"
#include "xbase/ntx.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace xbase {

class Order {
public:
    std::unique_ptr<detail::Ntx> ntx;
    detail::KeyExpr expr;
    detail::ForExpr forExpr;
    bool writable = false;  // keys of records can be built here
    bool numeric = false;   // keys are numbers in key form
    std::vector<uint8_t> oldKey, newKey;
    // The current record's key as this order holds it, kept at its first field write while
    // the order is not brought up to date yet.
    bool saved = false;
    bool savedIn = false;

    bool usesField(size_t f) const { return expr.uses(f) || forExpr.uses(f); }
    bool included(const uint8_t* rec, const std::vector<detail::Field>& fields) const {
        return !ntx->hasFor() || forExpr.eval(rec, fields);
    }
};

}  // namespace xbase
