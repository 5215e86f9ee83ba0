/*
 * Wraps an OpenSSL SHA-1 context. Any failed call sets m_failed, after which addData ignores input
 * and hexResult returns empty until reset() succeeds.
 */
#include "Sha1Digest_p.h"

#include <openssl/evp.h>

void Sha1Digest::FreeContext::operator()(evp_md_ctx_st *context) const
{
    EVP_MD_CTX_free(context);
}

Sha1Digest::Sha1Digest()
    : m_context(EVP_MD_CTX_new())
{
    reset();
}

Sha1Digest::~Sha1Digest() = default;

void Sha1Digest::reset()
{
    // A null context from the constructor counts as a failure, so later calls never touch it.
    m_failed = !m_context || EVP_DigestInit_ex(m_context.get(), EVP_sha1(), nullptr) != 1;
}

void Sha1Digest::addData(const char *data, qint64 size)
{
    if (!m_failed && size > 0)
        m_failed = EVP_DigestUpdate(m_context.get(), data, size_t(size)) != 1;
}

QByteArray Sha1Digest::hexResult() const
{
    if (m_failed)
        return QByteArray();
    // The context goes on taking bytes: the result is read from a copy.
    std::unique_ptr<EVP_MD_CTX, FreeContext> copy(EVP_MD_CTX_new());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), m_context.get()) != 1
        || EVP_DigestFinal_ex(copy.get(), digest, &length) != 1)
        return QByteArray();
    // The 20 SHA-1 bytes become 40 lower-case hex characters.
    return QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex();
}
