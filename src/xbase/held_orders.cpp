#include "xbase/held_orders.h"

#include <algorithm>

namespace xbase {

void HeldOrders::hold(const Orders& orders, Order* ctl, uint32_t next) {
    // The controlling order waits too where its new keys can be kept in memory for seeks: an
    // ascending order that holds every record once.
    bool memo = memory_ != nullptr;
    if (!memo && ctl) {
        memo = ctl->writable && !ctl->ntx->descending() && !ctl->ntx->unique() && !ctl->ntx->hasFor();
        if (memo) {
            memory_ = ctl;
            from_ = next;
        }
    }
    for (const auto& o : orders) {
        if (o.get() == ctl && !memo) continue;
        // From now on the file lags behind its table: a break before the rebuild shows at the
        // next open, as an unfinished session of changes does.
        o->ntx->beginSession();
        if (!holds(*o)) held_.push_back(o.get());
    }
}

bool HeldOrders::holds(const Order& o) const { return std::find(held_.begin(), held_.end(), &o) != held_.end(); }

void HeldOrders::eraseKey(const std::vector<uint8_t>& key, uint32_t r) {
    auto range = keys_.equal_range(std::string(key.begin(), key.end()));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == r) {
            keys_.erase(it);
            return;
        }
}

void HeldOrders::letGo(const Order& o) {
    held_.erase(std::remove(held_.begin(), held_.end(), &o), held_.end());
    reached_.erase(std::remove(reached_.begin(), reached_.end(), &o), reached_.end());
    if (memory_ != &o) return;
    // Its file holds every key again (or the order is gone): the kept ones are not needed.
    memory_ = nullptr;
    keys_.clear();
}

void HeldOrders::clear() {
    held_.clear();
    memory_ = nullptr;
    keys_.clear();
    reached_.clear();
    behind_ = false;
    refused_ = false;
}

}  // namespace xbase
