// `gefunden`: the in-memory found list, the data source of the found grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Fields hold exactly the bytes written to them (Windows-1252), neither filled with blanks
// nor cut.
//
// A search can fill it with the whole library, so each row lies whole in one block of
// memory: a small header (where its texts end, its played mark) followed by its texts.
// Filling costs no allocation per field or row, blocks never move, and emptying keeps the
// blocks as room for the next search.
class FoundList {
public:
    // Field numbers, in the order of fieldNames().
    enum Field { Name, Titel, Album, Genre, Interpret, Datum, Pfad, Istschon };
    static constexpr int kTextFields = 7;  // NAME to PFAD; ISTSCHON is the logical one

    static const std::vector<std::string>& fieldNames();  // NAME TITEL ALBUM GENRE INTERPRET DATUM PFAD ISTSCHON
    static int fieldIndex(std::string_view field);        // any case; -1 for no such field

    void append();  // new last row, current; text fields empty, ISTSCHON false
    // A new last row, current, holding these texts (by field number) and the played mark.
    void appendRow(const std::string_view (&texts)[kTextFields], bool istschon);
    void empty();  // no rows, current 0; flags unchanged
    void goTop();
    void skip(long n = 1);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    int count() const { return int(rows_.size()); }
    int current() const { return current_; }  // 1-based, 0 while empty
    void setCurrent(int row);                 // the grid moves it; 1..count

    // Field access on the current row (names in any case). Reading with no row gives "".
    std::string get(const std::string& field) const;
    bool getLogical(const std::string& field) const;
    void set(const std::string& field, const std::string& value);
    void setLogical(const std::string& field, bool value);
    // Field access of any row, 1-based, for drawing.
    std::string getAt(int row, const std::string& field) const;
    bool getLogicalAt(int row, const std::string& field) const;
    // The text of a row's field by number; empty for a row or field out of range. It stays
    // valid while rows are only appended: writing a field or emptying the list may move it.
    std::string_view textAt(int row, int field) const;

    uint64_t changeCount() const { return changes_; }
    // The memory the list holds for its rows, room kept for more included.
    size_t heldBytes() const;

private:
    // Blocks that are filled one after the other and never move. A row that is larger than
    // a block gets a block of its own size.
    class Room {
    public:
        static constexpr size_t kBlockBytes = size_t(1) << 18;
        // Room for n bytes after the last taken; returns where (block << 32 | offset).
        uint64_t take(size_t n);
        char* at(uint64_t where) const { return blocks_[where >> 32].bytes.get() + uint32_t(where); }
        bool isLast(uint64_t where, size_t n) const;       // the last taken room, n bytes long
        bool canGrowLast(uint64_t where, size_t n) const;  // it could be n bytes long in place
        void growLast(uint64_t where, size_t n) { used_ = size_t(uint32_t(where)) + n; }
        void restart() { fill_ = used_ = 0; }  // all room free again; the blocks stay
        size_t held() const;

    private:
        struct Block {
            std::unique_ptr<char[]> bytes;
            size_t size = 0;
        };
        std::vector<Block> blocks_;
        size_t fill_ = 0;  // the block being filled
        size_t used_ = 0;  // bytes taken in it
    };

    uint64_t placeRow(const uint32_t (&ends)[kTextFields], bool istschon);
    void setText(size_t index, int field, std::string_view value);
    void compact();

    Room room_;
    std::vector<uint64_t> rows_;  // where each row lies in room_
    uint64_t garbage_ = 0;        // bytes of rows written anew elsewhere
    uint64_t taken_ = 0;          // bytes of all rows placed since the last emptying
    int current_ = 0;
    bool eof_ = false;
    bool bof_ = false;
    uint64_t changes_ = 0;
};
