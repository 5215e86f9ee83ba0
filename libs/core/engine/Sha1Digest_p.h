#pragma once

#include <QByteArray>

#include <memory>

struct evp_md_ctx_st;

// The SHA-1 digest of bytes given in pieces, as QCryptographicHash gives it, through OpenSSL,
// whose digest uses the processor's instructions for it: a batch export hashes every byte it
// writes, and Qt's own SHA-1 took as long as the writing.
class Sha1Digest
{
public:
    Sha1Digest();
    ~Sha1Digest();

    void reset();
    void addData(const char *data, qint64 size);
    // Lower-case hexadecimal; empty when the digest failed.
    QByteArray hexResult() const;

private:
    struct FreeContext
    {
        void operator()(evp_md_ctx_st *context) const;
    };
    std::unique_ptr<evp_md_ctx_st, FreeContext> m_context;
    bool m_failed = false;

    Q_DISABLE_COPY(Sha1Digest)
};
