/*
 * Converts between UTF-8 and Windows-1252 with kHigh as the only table. Bytes below 0x80 and from
 * 0xA0 up equal their code points, while 0x80 to 0x9F go through kHigh in both directions.
 * fromUtf8 decodes UTF-8 by hand and writes '?' wherever a character is malformed or has no byte.
 * toUtf8 decodes each byte and encodes it again with appendUtf8. Both return ASCII input
 * unchanged.
 */
#include "xbase/cp1252.h"

#include <cstdint>

namespace cp1252 {
namespace {

// Bytes 0x80..0x9F; 0 marks the five unassigned bytes, which map to the C1 controls.
const char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t decodeByte(unsigned char b) {
    if (b >= 0x80 && b < 0xA0) {
        char32_t c = kHigh[b - 0x80];
        // An unassigned byte decodes to its own value, a C1 control.
        return c ? c : char32_t(b);
    }
    return b;
}

int encodeChar(char32_t c) {
    // The ASCII and 0xA0 to 0xFF ranges map to themselves.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) return 0x80 + i;
    // A C1 code point whose byte is unassigned in kHigh goes back to that byte, so toUtf8 and then
    // fromUtf8 return the same bytes.
    if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] == 0) return int(c);
    // -1 means no byte holds c; the caller then writes '?'.
    return -1;
}

// Plain ASCII is the same in both (most names are): it needs no conversion.
bool ascii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

std::string fromUtf8(const std::string& utf8, bool* lossless) {
    if (lossless) *lossless = true;
    if (ascii(utf8)) return utf8;
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    const size_t n = utf8.size();
    while (i < n) {
        unsigned char b = utf8[i];
        char32_t c;
        int extra;
        if (b < 0x80) {
            c = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            // A continuation byte, or a byte from 0xF8 up, cannot start a character.
            c = 0xFFFD;
            extra = 0;
        }
        bool bad = (c == 0xFFFD);
        size_t j = i + 1;
        for (int k = 0; k < extra; ++k, ++j) {
            // A missing byte or a non-continuation byte ends the sequence as bad without using
            // that byte up.
            if (j >= n || (static_cast<unsigned char>(utf8[j]) & 0xC0) != 0x80) {
                bad = true;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(utf8[j]) & 0x3F);
        }
        // A bad sequence moves on by one byte only, so the next byte is read afresh: E2 followed
        // by 'A' gives '?' and then 'A'.
        i = bad ? i + 1 : j;
        int e = bad ? -1 : encodeChar(c);
        if (e < 0) {
            out += '?';
            if (lossless) *lossless = false;
        } else {
            out += char(e);
        }
    }
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string toUtf8(const std::string& bytes) {
    if (ascii(bytes)) return bytes;
    std::string out;
    // Reserves a quarter more, since each non-ASCII byte takes two or three bytes in UTF-8.
    out.reserve(bytes.size() + bytes.size() / 4);
    for (unsigned char b : bytes) appendUtf8(out, decodeByte(b));
    return out;
}

}  // namespace cp1252
