/*
 * Encodes bytes to standard Base64 and decodes Base64 text back, keeping both forms in two heap
 * buffers that the object owns and reuses. Encoding stores the input as the decoded form and then
 * writes four characters per group of three bytes. Decoding first copies the text without its
 * blanks into the encoded buffer, then maps each character through a shared 256-entry table and
 * joins every group of four 6-bit values into three bytes. Both buffers are zeroed on each
 * allocation, so whatever is written stays zero-terminated.
 */
#include "CBase64.h"

#include <cstdlib>
#include <cstring>

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Buffers grow in whole 4096-byte blocks, always one byte more than asked, and are zeroed on
// every request so their contents stay zero-terminated.
template <typename T>
void grow(T*& buffer, int& capacity, int size) {
    // A negative size is treated as 0, which still yields one 4096-byte block; size 10 gives
    // capacity 4096, size 4096 gives 8192.
    if (size < 0) size = 0;
    // Grown also when exactly full, so a terminating zero always follows the contents.
    if (capacity <= size || !buffer) {
        const int cap = (size / 4096 + 1) * 4096;
        std::free(buffer);
        buffer = static_cast<T*>(std::malloc(size_t(cap)));
        capacity = cap;
    }
    std::memset(buffer, 0, size_t(capacity));
}
}  // namespace

// Both buffers come from std::malloc in grow, so std::free is the matching release; free of a null
// pointer does nothing.
CBase64::~CBase64() {
    std::free(m_pDecoded);
    std::free(m_pEncoded);
}

// Built once on first call: alphabet characters map to their 6-bit value, '=' to 255 and every
// other byte to 254. Each entry is repeated 128 places higher, so a byte with its top bit set
// decodes like its 7-bit form.
const unsigned char* CBase64::DecodeTable() {
    static const auto table = [] {
        struct T {
            unsigned char v[256];
        } t;
        std::memset(t.v, 254, sizeof t.v);
        for (int i = 0; i < 64; ++i) {
            const auto c = static_cast<unsigned char>(kAlphabet[i]);
            t.v[c] = static_cast<unsigned char>(i);
            t.v[c + 128] = static_cast<unsigned char>(i);
        }
        t.v[static_cast<unsigned char>('=')] = 255;
        t.v[static_cast<unsigned char>('=') + 128] = 255;
        return t;
    }();
    return table.v;
}

void CBase64::AllocEncoded(int size) {
    grow(m_pEncoded, m_nEncodedCap, size);
    m_nEncodedLen = 0;
}

void CBase64::AllocDecoded(int size) {
    grow(m_pDecoded, m_nDecodedCap, size);
    m_nDecodedLen = 0;
}

// Only non-blank characters are kept, so m_nEncodedLen can end up shorter than length.
void CBase64::SetEncoded(const char* text, int length) {
    AllocEncoded(length);
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!IsWhitespace(c)) m_pEncoded[m_nEncodedLen++] = char(c);
    }
}

// grow leaves at least one zero byte past length, so the copied bytes are zero-terminated.
void CBase64::SetDecoded(const unsigned char* bytes, int length) {
    AllocDecoded(length);
    if (length > 0) std::memcpy(m_pDecoded, bytes, size_t(length));
    m_nDecodedLen = length;
}

// A zero length is replaced by strlen, so an empty byte run cannot be passed here with length 0;
// use EncodeBuffer for that.
void CBase64::Encode(const char* text, int length) {
    if (!text) return;
    if (length == 0) length = int(std::strlen(text));
    EncodeBuffer(reinterpret_cast<const unsigned char*>(text), length);
}

void CBase64::EncodeBuffer(const unsigned char* bytes, int length) {
    SetDecoded(bytes, length);
    // Four characters for every three bytes, rounded up; twice the input never suffices for
    // one or two bytes, so ask for what the output really needs.
    AllocEncoded(qMax(length * 2, (length + 2) / 3 * 4));
    int i = 0;
    for (; i + 3 <= length; i += 3) {
        Group g;
        std::memcpy(g.bytes, m_pDecoded + i, 3);
        g.count = 3;
        EncodeGroup(g, m_pEncoded + m_nEncodedLen);
        m_nEncodedLen += 4;
    }
    // One or two leftover bytes become a padded group; for example, the single byte 'A' encodes as
    // "QQ==".
    if (i < length) {
        Group g;
        g.count = length - i;
        std::memcpy(g.bytes, m_pDecoded + i, size_t(g.count));
        EncodeGroup(g, m_pEncoded + m_nEncodedLen);
        m_nEncodedLen += 4;
    }
}

int CBase64::Decode(const char* text, int length) {
    if (!text) return 0;
    if (length == 0) length = int(std::strlen(text));
    return DecodeBuffer(text, length);
}

// The decoded buffer is sized from the raw text length, which is enough because every four
// characters yield only three bytes.
int CBase64::DecodeBuffer(const char* text, int length) {
    const unsigned char* table = DecodeTable();
    SetEncoded(text, length);
    AllocDecoded(length);
    int i = 0;
    for (; i + 4 <= m_nEncodedLen; i += 4) {
        Group g;
        for (int k = 0; k < 4; ++k) {
            unsigned char v = table[static_cast<unsigned char>(m_pEncoded[i + k])];
            // '=' becomes 0, so "QQ==" decodes to 'A' followed by two zero bytes; entries of 254
            // are passed on unchanged.
            g.bytes[k] = v == 255 ? 0 : v;
        }
        DecodeGroup(g, m_pDecoded + m_nDecodedLen);
        m_nDecodedLen += 3;
    }
    // Characters left over when the blank-free length is not a multiple of four; as many bytes as
    // leftover characters are copied from their joined group.
    const int rest = m_nEncodedLen - i;
    if (rest > 0) {
        Group g;
        for (int k = 0; k < rest; ++k) {
            unsigned char v = table[static_cast<unsigned char>(m_pEncoded[i + k])];
            g.bytes[k] = v == 255 ? 0 : v;
        }
        unsigned char out[3];
        DecodeGroup(g, out);
        std::memcpy(m_pDecoded + m_nDecodedLen, out, size_t(rest));
        m_nDecodedLen += rest;
    }
    return m_nDecodedLen;
}

// Masking with 63 keeps every index inside the 64-character alphabet.
void CBase64::EncodeGroup(const Group& group, char* out) {
    unsigned char values[4];
    SplitGroup(values, group.bytes);
    for (int k = 0; k < 4; ++k) out[k] = kAlphabet[values[k] & 63];
    if (group.count == 1) out[2] = out[3] = '=';
    if (group.count == 2) out[3] = '=';
}

void CBase64::DecodeGroup(const Group& group, unsigned char* out) { JoinGroup(out, group.bytes); }

void CBase64::SplitGroup(unsigned char* values, const unsigned char* bytes) {
    values[0] = bytes[0] >> 2;
    values[1] = static_cast<unsigned char>(((bytes[0] & 0x03) << 4) | (bytes[1] >> 4));
    values[2] = static_cast<unsigned char>(((bytes[1] & 0x0F) << 2) | (bytes[2] >> 6));
    values[3] = bytes[2] & 0x3F;
}

void CBase64::JoinGroup(unsigned char* bytes, const unsigned char* values) {
    bytes[0] = static_cast<unsigned char>((values[0] << 2) | (values[1] >> 4));
    bytes[1] = static_cast<unsigned char>((values[1] << 4) | (values[2] >> 2));
    bytes[2] = static_cast<unsigned char>((values[2] << 6) | values[3]);
}

// Counts bytes 7 through 13 (tab, line feed, carriage return and their neighbours) and the space
// as blanks.
bool CBase64::IsWhitespace(unsigned char c) const { return (c >= 7 && c <= 13) || c == 32; }
