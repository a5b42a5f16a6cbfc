// What a data grid (ui/data_grid.h) shows: the visible records of a table in its controlling
// order, or the rows of the found list. The grid asks for rows by number and knows neither.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class FoundList;
namespace xbase {
class Engine;
class Table;
}  // namespace xbase

// One row being drawn, handed to a column's image query.
class GridRow {
public:
    virtual ~GridRow() = default;
    virtual std::string text(const std::string& field) const = 0;  // stored bytes
    virtual bool logical(const std::string& field) const = 0;
};

class GridSource {
public:
    virtual ~GridSource() = default;

    // A column showing a field, numbered from 0 in the order added. Its field is looked up
    // here, once; a field the source does not have reads blank.
    virtual void addColumn(const std::string& field) = 0;
    virtual char columnType(int column) const = 0;  // 'C', 'N', 'D' or 'L'

    virtual int rowCount() const = 0;
    // The rows read no longer belong to the source as it is now.
    virtual bool stale() const = 0;
    // Reads the source again. True when its rows may differ from those read before (a view
    // of them starts over); false when at most their contents changed.
    virtual bool reload() = 0;
    // Before a redisplay: a table that stands past its last record goes to its last record.
    virtual void settle() {}

    // The row of the source's current record, -1 when none is shown.
    virtual int currentRow() = 0;
    virtual void moveTo(int row) = 0;
    // One record (row) on; false when there is nothing to move.
    virtual bool skip() = 0;

    // The stored bytes of a cell (Windows-1252, blank filled as stored; a logical column
    // gives "T" or "F"), valid until the source is next asked. Empty for a row or column
    // out of range.
    virtual std::string_view cell(int row, int column) = 0;
    // What a column's image query gives for a row (0 = none).
    virtual int image(int row, const std::function<int(const GridRow&)>& query) = 0;

    // Called while a row is read from rows that no longer belong to the source (it was
    // changed without a reload): the owner reloads once the reading is over.
    std::function<void()> staleNoticed;
};

// The rows of the found list.
class FoundListSource : public GridSource {
public:
    explicit FoundListSource(FoundList* list) : list_(list) {}

    void addColumn(const std::string& field) override;
    char columnType(int column) const override;
    int rowCount() const override { return rows_; }
    bool stale() const override;
    bool reload() override;
    int currentRow() override;
    void moveTo(int row) override;
    bool skip() override;
    std::string_view cell(int row, int column) override;
    int image(int row, const std::function<int(const GridRow&)>& query) override;

private:
    FoundList* list_;
    std::vector<int> fields_;  // FoundList field number per column, -1 for none
    int rows_ = 0;
    uint64_t change_ = 0;
    bool read_ = false;
};

// The visible records of a table open in an engine, in its controlling order. Rows are read
// from the order only around those asked for: a grid on a large library reads what it
// shows, not the whole order. Their number is the table's count of visible records, kept by
// the engine without a pass. Where the order turns out not to hold a key for every visible
// record (a file that could not be built anew), every row is read as it is.
class TableSource : public GridSource {
public:
    // The table open under alias; std::invalid_argument when there is none.
    TableSource(xbase::Engine* engine, const std::string& alias);

    void addColumn(const std::string& field) override;
    char columnType(int column) const override;
    int rowCount() const override { return int(rows_); }
    bool stale() const override;
    bool reload() override;
    void settle() override;
    int currentRow() override;
    void moveTo(int row) override;
    bool skip() override;
    std::string_view cell(int row, int column) override;
    int image(int row, const std::function<int(const GridRow&)>& query) override;

    // The record shown in a row (0 for none); reads its block of rows when needed.
    uint32_t recnoAt(int row);
    // Rows held in memory now (for tests: a large table is not read whole).
    size_t rowsHeld() const;

    static constexpr int kBlock = 64;          // rows read together: about two screens
    static constexpr int kAnchorStep = 1024;   // every so many rows a walk leaves a mark
    static constexpr size_t kMaxBlocks = 512;  // blocks held before they are dropped

private:
    xbase::Table* live() const;  // the table while the rows belong to it
    xbase::Table* liveOrNotice() const;
    xbase::Table* underAlias();
    void adopt(xbase::Table* t);
    void forget();
    void resolveFields();
    bool readBlock(int block);
    void keep(int firstRow, const std::vector<uint32_t>& recnos, bool forward);
    int knownRow(uint32_t recno) const;
    int locate(uint32_t recno);
    int endRow(uint32_t recno);
    int locateStep(uint32_t recno, size_t n);
    void mismatch();

    xbase::Engine* engine_;
    std::string alias_;
    int area_ = 0;
    xbase::Table* table_ = nullptr;
    uint64_t serial_ = 0;
    uint64_t change_ = 0;
    std::vector<std::string> names_;  // per column, upper case
    std::vector<int> fields_;         // the table's field number per column, -1 for none
    std::vector<char> types_;
    uint32_t rows_ = 0;
    bool read_ = false;
    bool whole_ = false;                                     // every row read (the order disagrees with the count)
    bool disagrees_ = false;                                 // found so; the next reload reads every row
    std::vector<uint32_t> all_;                              // the rows while whole_
    std::unordered_map<int, std::vector<uint32_t>> blocks_;  // block number -> its rows
    std::map<int, uint32_t> anchors_;                        // row -> record, marks of walks
    std::unordered_map<uint32_t, int> anchorRow_;            // record -> row of the marks
    mutable bool noticed_ = false;
};
