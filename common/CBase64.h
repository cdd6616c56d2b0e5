#pragma once

#include <QtGlobal>

// Base64 (standard alphabet, "=" padding) over two growable buffers owned by the object.
// Decoding is lenient: blanks are skipped, characters outside the alphabet are not rejected
// (callers that need a check validate the text first), and every group of four characters
// yields three bytes, so a padded group leaves zero bytes after its real ones.
class CBase64 {
public:
    CBase64() = default;
    virtual ~CBase64();
    CBase64(const CBase64&) = delete;
    CBase64& operator=(const CBase64&) = delete;

    // Encodes bytes; length 0 means the length of the zero-terminated text.
    virtual void Encode(const char* text, int length = 0);
    virtual void EncodeBuffer(const unsigned char* bytes, int length);
    // Decodes Base64 text; length 0 means the text's length. Returns the decoded length.
    virtual int Decode(const char* text, int length = 0);
    virtual int DecodeBuffer(const char* text, int length);

    virtual const unsigned char* GetDecoded() const { return m_pDecoded; }
    virtual const char* GetEncoded() const { return m_pEncoded; }
    int GetDecodedLength() const { return m_nDecodedLen; }
    int GetEncodedLength() const { return m_nEncodedLen; }

    virtual void AllocEncoded(int size);
    virtual void AllocDecoded(int size);
    virtual void SetEncoded(const char* text, int length);
    virtual void SetDecoded(const unsigned char* bytes, int length);

protected:
    struct Group {
        unsigned char bytes[4] = {0, 0, 0, 0};
        int count = 0;
    };
    virtual void EncodeGroup(const Group& group, char* out);
    virtual void DecodeGroup(const Group& group, unsigned char* out);
    virtual void SplitGroup(unsigned char* values, const unsigned char* bytes);
    virtual void JoinGroup(unsigned char* bytes, const unsigned char* values);
    virtual bool IsWhitespace(unsigned char c) const;

private:
    static const unsigned char* DecodeTable();
    unsigned char* m_pDecoded = nullptr;
    char* m_pEncoded = nullptr;
    int m_nDecodedCap = 0;
    int m_nEncodedCap = 0;
    int m_nDecodedLen = 0;
    int m_nEncodedLen = 0;
};
