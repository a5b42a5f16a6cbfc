// The orders held back for a long run of appends (see Table::holdOrders).
#pragma once

#include "xbase/ntx.h"
#include "xbase/order.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace xbase {

// A held order's file waits, not kept, until the order is released; an order that a change
// reached is built anew from the table then (an appended record reaches them all), the others
// are let go as they are. The controlling order may wait
// in memory instead: the keys of the records appended since are kept here in the order's
// sequence (equal keys in record order), and seeks and whole-order reads take the file's keys
// and these together (see Merged).
class HeldOrders {
public:
    using Keys = std::multimap<std::string, uint32_t>;
    using Orders = std::vector<std::unique_ptr<Order>>;

    // Holds every order; ctl, the controlling one (nullptr in natural order), only where its
    // new keys can be kept in memory. next: the number of the first record to be appended.
    void hold(const Orders& orders, Order* ctl, uint32_t next);

    bool any() const { return !held_.empty(); }
    bool holds(const Order& o) const;
    bool inMemory(const Order& o) const { return memory_ == &o; }
    // Held with its file waiting and its keys nowhere.
    bool waits(const Order& o) const { return holds(o) && !inMemory(o); }
    const Order* memory() const { return memory_; }

    // A new record reached every held order: each is built anew at release.
    void fallBehind() { behind_ = true; }
    // A change of a record reached the waiting order o: it is built anew at release.
    void fallBehind(const Order& o) {
        if (std::find(reached_.begin(), reached_.end(), &o) == reached_.end()) reached_.push_back(&o);
    }
    bool behind(const Order& o) const {
        return behind_ || std::find(reached_.begin(), reached_.end(), &o) != reached_.end();
    }

    // A change of field f of record r: a record from before the hold has its key in the file
    // of the order waiting in memory, which cannot follow it, so the hold must end first.
    bool changeNeedsRelease(uint32_t r, size_t f) const { return memory_ && r < from_ && memory_->usesField(f); }

    // Bringing the held orders up to date found no room (a full disk): reads go on with the
    // files as they are, and only reindex() and releaseOrders() try again.
    void refuse() { refused_ = true; }
    bool refused() const { return refused_; }

    // The memory order's keys of the records appended during the hold.
    const Keys& keys() const { return keys_; }
    void addKey(const std::vector<uint8_t>& key, uint32_t r) { keys_.emplace(std::string(key.begin(), key.end()), r); }
    void eraseKey(const std::vector<uint8_t>& key, uint32_t r);

    // Order o agrees with its table again, or is detached.
    void letGo(const Order& o);
    // Every held order, in the sequence of orders, is brought up to date by update(o) and let
    // go; then the hold is over. An error leaves the orders not reached yet held.
    template <class Update>
    void release(const Orders& orders, Update&& update) {
        for (const auto& o : orders) {
            if (!holds(*o)) continue;
            update(*o);
            letGo(*o);
        }
        clear();
    }
    // The hold is over: the orders were built anew from the table.
    void clear();

    // The entries of the order waiting in memory: its file's from a cursor on and the kept
    // keys from an iterator on, merged in key order; where keys are equal the file's come
    // first (its records are the older ones).
    class Merged {
    public:
        Merged(const detail::Ntx& n, detail::Ntx::Cursor& c, bool ok, Keys::const_iterator it, Keys::const_iterator end)
            : n_(n), c_(c), ok_(ok), it_(it), end_(end), kl_(size_t(n.keyLength())) {
            choose();
        }
        bool more() const { return ok_ || it_ != end_; }
        // The entry is the file's, at the cursor.
        bool fromFile() const { return fromFile_; }
        const uint8_t* key() const {
            return fromFile_ ? n_.key(c_) : reinterpret_cast<const uint8_t*>(it_->first.data());
        }
        uint32_t recno() const { return fromFile_ ? n_.recno(c_) : it_->second; }
        void next() {
            if (fromFile_)
                ok_ = n_.next(c_);
            else
                ++it_;
            choose();
        }

    private:
        void choose() { fromFile_ = ok_ && (it_ == end_ || std::memcmp(n_.key(c_), it_->first.data(), kl_) <= 0); }

        const detail::Ntx& n_;
        detail::Ntx::Cursor& c_;
        bool ok_;
        Keys::const_iterator it_, end_;
        size_t kl_;
        bool fromFile_ = false;
    };

private:
    std::vector<const Order*> held_;
    const Order* memory_ = nullptr;  // the order waiting in memory
    uint32_t from_ = 0;              // the first record appended since it waits
    Keys keys_;
    std::vector<const Order*> reached_;
    bool behind_ = false;
    bool refused_ = false;
};

}  // namespace xbase
