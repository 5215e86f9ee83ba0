/*
 * Seals passwords with AES-256-GCM through OpenSSL's EVP calls. The stored form is "gcm1:"
 * followed by the base64 of the 12-byte nonce, the ciphertext and the 16-byte tag, and open splits
 * that layout apart again. The key file is read on each call, and seal creates a key when none can
 * be read.
 */
#include "PasswordCipher_p.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

const char kPrefix[] = "gcm1:";
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext()
{
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

} // namespace

PasswordCipher::PasswordCipher(const QString &keyFile)
    : m_keyFile(keyFile)
{
}

QString PasswordCipher::seal(const QString &password, const QString &userCode) const
{
    if (password.isEmpty())
        return QString();
    QByteArray key = readKey();
    if (key.isEmpty())
        key = createKey();
    if (key.isEmpty())
        return QString();

    // A fresh random nonce on each seal, so sealing the same password twice gives two different
    // values.
    QByteArray nonce(kNonceSize, '\0');
    if (RAND_bytes(bytes(nonce), kNonceSize) != 1)
        return QString();
    const QByteArray plain = password.toUtf8();
    const QByteArray context = userCode.toUtf8();
    // GCM adds no padding: the ciphertext is as long as the UTF-8 password, and EncryptFinal
    // writes no further bytes.
    QByteArray sealed(plain.size(), '\0');
    QByteArray tag(kTagSize, '\0');
    int length = 0;

    CipherContext ctx = newContext();
    // The first update has no output buffer and feeds the user code in as additional authenticated
    // data, so a value sealed under one user code fails its tag check under another.
    if (!ctx
        || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) != 1
        || EVP_EncryptUpdate(ctx.get(), nullptr, &length, bytes(context), context.size()) != 1
        || EVP_EncryptUpdate(ctx.get(), bytes(sealed), &length, bytes(plain), plain.size()) != 1
        || EVP_EncryptFinal_ex(ctx.get(), bytes(sealed) + length, &length) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) != 1) {
        return QString();
    }
    // For example, an 8-byte password gives 12+8+16 = 36 bytes, which is 48 base64 characters, and
    // 53 characters with the prefix.
    return QLatin1String(kPrefix) + QString::fromLatin1((nonce + sealed + tag).toBase64());
}

QString PasswordCipher::open(const QString &stored, const QString &userCode) const
{
    if (!stored.startsWith(QLatin1String(kPrefix)))
        return stored;
    const QByteArray key = readKey();
    const QByteArray data =
        QByteArray::fromBase64(stored.mid(int(sizeof(kPrefix)) - 1).toLatin1());
    if (key.isEmpty() || data.size() < kNonceSize + kTagSize)
        return QString();

    const QByteArray nonce = data.left(kNonceSize);
    const QByteArray sealed = data.mid(kNonceSize, data.size() - kNonceSize - kTagSize);
    QByteArray tag = data.right(kTagSize);
    const QByteArray context = userCode.toUtf8();
    QByteArray plain(sealed.size(), '\0');
    int length = 0;

    CipherContext ctx = newContext();
    if (!ctx
        || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) != 1
        || EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes(context), context.size()) != 1
        || EVP_DecryptUpdate(ctx.get(), bytes(plain), &length, bytes(sealed), sealed.size()) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1
        || EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + length, &length) != 1) {
        return QString();
    }
    return QString::fromUtf8(plain);
}

QByteArray PasswordCipher::readKey() const
{
    QFile file(m_keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Reading one byte past the key size lets a file longer than 32 bytes be refused, just like a
    // shorter one.
    const QByteArray key = file.read(kKeySize + 1);
    return key.size() == kKeySize ? key : QByteArray();
}

QByteArray PasswordCipher::createKey() const
{
    QByteArray key(kKeySize, '\0');
    if (RAND_bytes(bytes(key), kKeySize) != 1)
        return QByteArray();
    // Only called when no usable key could be read: a damaged key file opens nothing anyway.
    // NewOnly then keeps two writers from replacing each other's key.
    QFile::remove(m_keyFile);
    QFile file(m_keyFile);
    // If another writer creates the file between the remove and this open, the open fails and seal
    // returns "" for this call.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QByteArray();
    // When the permissions or the write fail, the partial file is removed so that a later call can
    // create the key again.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(key) != kKeySize || !file.flush()) {
        file.remove();
        return QByteArray();
    }
    return key;
}
