/*
 * Turns index key expressions (fields joined by "+", UPPER(...), "alias->field", parentheses) into
 * an ordered list of field terms, and builds each record's fixed-length key from its raw bytes. It
 * also reads FOR conditions, which may only be a constant or one logical field, either possibly
 * negated. The Lexer hands the Parser one token at a time, with identifiers passed through
 * upperAscii. The Parser checks the syntax and looks up the fields. KeyExpr::parse then checks the
 * field types and sets the key's type and length, and eval fills keys by copying, upper-casing or
 * reformatting field bytes.
 */
#include "xbase/keyexpr.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace xbase::detail {

namespace {

// text holds the identifier (or dotted word) as compared later; for Bad it is the character that
// could not start a token.
struct Token {
    enum Kind { Ident, Arrow, LParen, RParen, Plus, Bang, End, Bad } kind;
    std::string text;
};

class Lexer {
public:
    explicit Lexer(const std::string& s) : s_(s) {}
    Token next() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
        if (i_ >= s_.size()) return {Token::End, ""};
        char c = s_[i_];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t b = i_;
            while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) ++i_;
            return {Token::Ident, upperAscii(s_.substr(b, i_ - b))};
        }
        ++i_;
        switch (c) {
        case '(': return {Token::LParen, "("};
        case ')': return {Token::RParen, ")"};
        case '+': return {Token::Plus, "+"};
        case '!': return {Token::Bang, "!"};
        // A minus is valid only as part of "->", so a lone "-" is Bad and a key cannot subtract.
        case '-':
            if (i_ < s_.size() && s_[i_] == '>') {
                ++i_;
                return {Token::Arrow, "->"};
            }
            return {Token::Bad, "-"};
        // Everything up to the next '.' is one word, so ".T." becomes the Ident ".T." and ".NOT."
        // becomes Bang; a dot with no closing dot is Bad.
        case '.': {
            // .T. .F. .NOT.
            size_t e = s_.find('.', i_);
            if (e == std::string::npos) return {Token::Bad, "."};
            std::string w = upperAscii(s_.substr(i_, e - i_));
            i_ = e + 1;
            if (w == "NOT") return {Token::Bang, "!"};
            return {Token::Ident, "." + w + "."};
        }
        default: return {Token::Bad, std::string(1, c)};
        }
    }

private:
    const std::string& s_;
    size_t i_ = 0;
};

// Recursive descent with one token of lookahead in tok_. Each method returns false on a syntax
// error or an unknown field, and out collects the terms left to right.
class Parser {
public:
    Parser(const std::string& s, const std::vector<Field>& fields) : lex_(s), fields_(fields) { tok_ = lex_.next(); }

    struct Term {
        size_t field;
        bool upper;
    };

    // expr := term ('+' term)*
    bool expr(bool upper, std::vector<Term>& out) {
        if (!term(upper, out)) return false;
        while (tok_.kind == Token::Plus) {
            tok_ = lex_.next();
            if (!term(upper, out)) return false;
        }
        return true;
    }
    bool atEnd() const { return tok_.kind == Token::End; }

    // A field reference, optionally behind an alias; the alias is taken as this table.
    bool fieldRef(size_t& index) {
        if (tok_.kind != Token::Ident) return false;
        std::string name = tok_.text;
        tok_ = lex_.next();
        if (tok_.kind == Token::Arrow) {
            tok_ = lex_.next();
            if (tok_.kind != Token::Ident) return false;
            name = tok_.text;
            tok_ = lex_.next();
        }
        for (size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].def.name == name) {
                index = i;
                return true;
            }
        return false;
    }

    // Public so that parse can test atEnd after expr.
    Token tok_;

private:
    // Parentheses pass the enclosing upper flag through, and UPPER sets it for every term inside:
    // UPPER(A+(B)) gives two terms, both upper-cased.
    bool term(bool upper, std::vector<Term>& out) {
        if (tok_.kind == Token::LParen) {
            tok_ = lex_.next();
            if (!expr(upper, out) || tok_.kind != Token::RParen) return false;
            tok_ = lex_.next();
            return true;
        }
        if (tok_.kind != Token::Ident) return false;
        // UPPER must be followed by "(", so a field named UPPER cannot be referenced.
        if (tok_.text == "UPPER") {
            tok_ = lex_.next();
            if (tok_.kind != Token::LParen) return false;
            tok_ = lex_.next();
            if (!expr(true, out) || tok_.kind != Token::RParen) return false;
            tok_ = lex_.next();
            return true;
        }
        size_t index = 0;
        if (!fieldRef(index)) return false;
        out.push_back({index, upper});
        return true;
    }

    Lexer lex_;
    const std::vector<Field>& fields_;
};

}  // namespace

// Any failure returns k with ok_ unset. A key of one field keeps that field's type; a join is
// always text.
KeyExpr KeyExpr::parse(const std::string& text, const std::vector<Field>& fields) {
    KeyExpr k;
    Parser p(text, fields);
    std::vector<Parser::Term> terms;
    // Trailing tokens are refused: "NAME CITY" parses NAME and then fails because CITY is left
    // over.
    if (!p.expr(false, terms) || !p.atEnd() || terms.empty()) return k;
    k.uses_.assign(fields.size(), false);
    int len = 0;
    for (const auto& t : terms) {
        const FieldDef& f = fields[t.field].def;
        if (terms.size() > 1 || t.upper) {
            if (f.type != 'C') return k;  // only text joins and upper-cases
        } else if (f.type == 'M' || f.type == 'F') {
            return k;
        }
        k.terms_.push_back({t.field, t.upper});
        k.uses_[t.field] = true;
        len += f.length;
    }
    const FieldDef& first = fields[terms[0].field].def;
    k.type_ = terms.size() == 1 ? first.type : 'C';
    switch (k.type_) {
    // A C10 field joined to a C20 field gives 30, cut to kMaxKey when the sum is longer.
    case 'C': k.length_ = std::min(len, kMaxKey); break;
    case 'N':
        k.length_ = first.length;
        k.decimals_ = first.decimals;
        break;
    case 'D': k.length_ = 8; break;
    case 'L': k.length_ = 1; break;
    }
    // A key shorter than one byte, such as one on a field of length zero, is refused.
    if (k.length_ < 1) return k;
    k.ok_ = true;
    return k;
}

namespace {

// a-z to A-Z, every other byte as it is; eight bytes at a time, since keys are built for
// every record of a table when an order is rebuilt.
void upperInto(uint8_t* out, const uint8_t* src, size_t n) {
    constexpr uint64_t ones = 0x0101010101010101ull;
    constexpr uint64_t high = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, src + i, 8);
        const uint64_t low7 = x & ~high;
        // The high bit of each byte: at least 'a', above 'z' (no carry leaves a byte).
        const uint64_t geA = low7 + (0x80 - 'a') * ones;
        const uint64_t gtZ = low7 + (0x80 - 'z' - 1) * ones;
        // ~x leaves bytes with their own high bit set alone. For 'q' (0x71), 0x71+0x1F=0x90 sets
        // bit 7 but 0x71+0x05=0x76 does not, so the byte is marked and 0x71^0x20 gives 'Q'.
        const uint64_t lower = geA & ~gtZ & ~x & high;
        x ^= lower >> 2;  // 0x80 >> 2 is the case bit 0x20
        std::memcpy(out + i, &x, 8);
    }
    // The last n % 8 bytes, one at a time.
    for (; i < n; ++i) {
        const uint8_t c = src[i];
        out[i] = (c >= 'a' && c <= 'z') ? uint8_t(c - 32) : c;
    }
}

}  // namespace

// out needs room for length_ bytes.
void KeyExpr::eval(const uint8_t* record, const std::vector<Field>& fields, uint8_t* out) const {
    if (type_ == 'N') {
        const Field& f = fields[terms_[0].field];
        // The field's text is read as a number and formatted again, so blanks and decimals match
        // numericKey's layout.
        std::string s = numericKey(parseNumber(record + f.offset, size_t(f.def.length)), length_, decimals_);
        std::memcpy(out, s.data(), size_t(length_));
        return;
    }
    if (type_ == 'L') {
        const Field& f = fields[terms_[0].field];
        out[0] = logicalValue(record[f.offset]) ? 'T' : 'F';
        return;
    }
    int pos = 0;
    for (const Term& t : terms_) {
        // Once the capped length is full, later terms are dropped; the last term copied may be cut
        // short.
        if (pos >= length_) break;
        const Field& f = fields[t.field];
        int n = std::min(f.def.length, length_ - pos);
        const uint8_t* src = record + f.offset;
        if (t.upper) {
            upperInto(out + pos, src, size_t(n));
        } else {
            std::memcpy(out + pos, src, size_t(n));
        }
        pos += n;
    }
    if (pos < length_) std::memset(out + pos, ' ', size_t(length_ - pos));
}

// Whitespace is removed and the text upper-cased first, so "! lok" and "!LOK" are the same. Only
// one leading negation is taken.
ForExpr ForExpr::parse(const std::string& text, const std::vector<Field>& fields) {
    ForExpr f;
    std::string t;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) t += c;
    t = upperAscii(t);
    bool negate = false;
    if (t.rfind(".NOT.", 0) == 0) {
        negate = true;
        t = t.substr(5);
    } else if (t.rfind("!", 0) == 0) {
        negate = true;
        t = t.substr(1);
    }
    if (t == ".T." || t == ".F.") {
        bool v = (t == ".T.") != negate;
        f.kind_ = v ? Kind::Always : Kind::Never;
        return f;
    }
    size_t arrow = t.find("->");
    if (arrow != std::string::npos) t = t.substr(arrow + 2);
    // The loop does not stop at a match, so when names repeat the last logical field wins. Text
    // that matches nothing leaves f as it was constructed.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].def.name == t && fields[i].def.type == 'L') {
            f.kind_ = negate ? Kind::NotField : Kind::Field;
            f.field_ = i;
        }
    return f;
}

bool ForExpr::eval(const uint8_t* record, const std::vector<Field>& fields) const {
    switch (kind_) {
    case Kind::Always: return true;
    case Kind::Never: return false;
    case Kind::Field: return logicalValue(record[fields[field_].offset]);
    case Kind::NotField: return !logicalValue(record[fields[field_].offset]);
    default: return false;
    }
}

// Only T, t, Y and y count as true; a blank or any other byte is false.
bool logicalValue(uint8_t b) { return b == 'T' || b == 't' || b == 'Y' || b == 'y'; }

double parseNumber(const uint8_t* bytes, size_t n) {
    char buf[64];
    size_t i = 0;
    while (i < n && bytes[i] == ' ') ++i;
    // At most 63 bytes are copied, so buf always keeps its terminating zero.
    size_t m = std::min(n - i, sizeof buf - 1);
    std::memcpy(buf, bytes + i, m);
    buf[m] = 0;
    // A field of only blanks, or one starting with '*' (formatNumber's fill for a number too
    // wide), reads as 0.
    if (m == 0 || buf[0] == '*') return 0.0;
    char* end = nullptr;
    double v = std::strtod(buf, &end);
    if (end == buf || !std::isfinite(v)) return 0.0;
    return v;
}

// Rounds to dec places and right-aligns in width: 3.14159 with width 6 and 2 decimals gives "
// 3.14". A result wider than width becomes width asterisks.
std::string formatNumber(double v, int width, int dec) {
    if (width < 1) return std::string();
    if (!std::isfinite(v)) return std::string(size_t(width), '*');
    double scale = std::pow(10.0, dec);
    double r = std::round(v * scale) / scale;  // half away from zero
    if (r == 0.0) r = 0.0;                     // no "-0"
    char buf[400];
    int n = std::snprintf(buf, sizeof buf, "%*.*f", width, dec, r);
    if (n < 0 || n > width) return std::string(size_t(width), '*');
    return std::string(buf, size_t(n));
}

// Blanks become '0' so digit strings compare as numbers. In a negative value the '-' also becomes
// '0', and each digit d becomes byte 0x2C-d, below '0' and in reverse order. For width 3, 5 gives
// "005", -5 gives ",,'" and -7 gives ",,%", so -7 sorts before -5 and both before any positive
// value.
std::string numericKey(double v, int width, int dec) {
    std::string s = formatNumber(v, width, dec);
    bool negative = false;
    for (char& c : s) {
        if (c == ' ')
            c = '0';
        else if (c == '-') {
            c = '0';
            negative = true;
        }
    }
    if (negative)
        for (char& c : s)
            if (c >= '0' && c <= '9') c = char(0x2C - (c - '0'));
    return s;
}

}  // namespace xbase::detail
