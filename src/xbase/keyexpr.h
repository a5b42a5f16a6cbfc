// Index key expressions and the text forms of numbers.
#pragma once

#include "xbase/dbf.h"

#include <cstdint>
#include <string>
#include <vector>

namespace xbase::detail {

constexpr int kMaxKey = 256;

// A key expression over one table's fields: FIELD, ALIAS->FIELD, UPPER(...), '(' ... ')' and
// '+' joins of character fields. A single N, D or L field gives a key of that type.
class KeyExpr {
public:
    static KeyExpr parse(const std::string& text, const std::vector<Field>& fields);

    bool ok() const { return ok_; }
    char type() const { return type_; }     // 'C', 'N', 'D' or 'L'
    int length() const { return length_; }  // key length (character keys cut at 256)
    int decimals() const { return decimals_; }
    bool uses(size_t field) const { return field < uses_.size() && uses_[field]; }

    // Writes the record's key, exactly length() bytes.
    void eval(const uint8_t* record, const std::vector<Field>& fields, uint8_t* out) const;

private:
    struct Term {
        size_t field;
        bool upper;
    };
    bool ok_ = false;
    char type_ = 'C';
    int length_ = 0;
    int decimals_ = 0;
    std::vector<Term> terms_;
    std::vector<bool> uses_;
};

// The condition of an index with a FOR clause, where it can be evaluated: .T., .F., a logical
// field or its negation.
class ForExpr {
public:
    static ForExpr parse(const std::string& text, const std::vector<Field>& fields);
    bool ok() const { return kind_ != Kind::Unknown; }
    bool eval(const uint8_t* record, const std::vector<Field>& fields) const;
    bool uses(size_t field) const { return kind_ == Kind::Field || kind_ == Kind::NotField ? field == field_ : false; }

private:
    enum class Kind { Always, Never, Field, NotField, Unknown };
    Kind kind_ = Kind::Unknown;
    size_t field_ = 0;
};

// Reads a stored N field: leading blanks skipped; blank or '*'-filled gives 0.
double parseNumber(const uint8_t* bytes, size_t n);
// The number right-aligned in width with dec decimals, rounded half away from zero; a value
// that does not fit gives width '*'.
std::string formatNumber(double v, int width, int dec);
// The NTX key of a number: leading blanks as '0'; negative values with their digits
// complemented so that plain byte order is numeric order.
std::string numericKey(double v, int width, int dec);
bool logicalValue(uint8_t b);

}  // namespace xbase::detail
