/*
 * Encrypts and decrypts with DES-CBC through a cipher fetched from a private OpenSSL library
 * context. Encrypt and Decrypt check their sizes and then share Run, which gets the cipher from
 * DesCbc and makes a cipher context for the one call. The library context, its providers and the
 * cipher are set up on first use and kept for the life of the process.
 */
#include "engine/codec/Des.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include "engine/codec/OpenSslError.h"

namespace zorvan::engine::codec::Des {

namespace {

// DES lives in OpenSSL 3's legacy provider. It is loaded into a library context of our own
// (with "default" beside it, or nothing else would fetch there) so the process-wide
// context stays as the rest of the program expects.
class LegacyCipher {
public:
    // Records a failure in problem instead of throwing. A throwing constructor would leave the
    // static in DesCbc uninitialised, and each later call would try the loading again; this way it
    // is tried once and Get repeats the same message.
    LegacyCipher() {
        context = OSSL_LIB_CTX_new();
        if (!context) {
            problem = detail::OpenSslFailure("cannot create an OpenSSL library context");
            return;
        }
        legacy = OSSL_PROVIDER_load(context, "legacy");
        if (!legacy) {
            problem = detail::OpenSslFailure("DES-CBC needs the OpenSSL legacy provider, which did not load");
            return;
        }
        defaults = OSSL_PROVIDER_load(context, "default");
        if (!defaults) {
            problem = detail::OpenSslFailure("the OpenSSL default provider did not load");
            return;
        }
        cipher = EVP_CIPHER_fetch(context, "DES-CBC", nullptr);
        if (!cipher) problem = detail::OpenSslFailure("DES-CBC is not available from the OpenSSL legacy provider");
    }

    // Releases in reverse order of creation: the cipher comes from the providers and the providers
    // belong to the context. After a partial setup the later pointers are still null.
    ~LegacyCipher() {
        EVP_CIPHER_free(cipher);
        if (defaults) OSSL_PROVIDER_unload(defaults);
        if (legacy) OSSL_PROVIDER_unload(legacy);
        OSSL_LIB_CTX_free(context);
    }

    LegacyCipher(const LegacyCipher&) = delete;
    LegacyCipher& operator=(const LegacyCipher&) = delete;

    const EVP_CIPHER* Get() const {
        if (!cipher) throw std::runtime_error(problem);
        return cipher;
    }

private:
    OSSL_LIB_CTX* context = nullptr;
    OSSL_PROVIDER* legacy = nullptr;
    OSSL_PROVIDER* defaults = nullptr;
    EVP_CIPHER* cipher = nullptr;
    std::string problem;
};

const EVP_CIPHER* DesCbc() {
    // A fetched cipher is immutable and may be shared by threads; the static starts once.
    static LegacyCipher cipher;
    return cipher.Get();
}

// The OpenSSL init call takes bare pointers without lengths, so a short key or IV would be read
// past its end.
void CheckSizes(ByteView key, ByteView iv) {
    if (key.size() != KeySize)
        throw std::invalid_argument("DES key must be 8 bytes, got " + std::to_string(key.size()));
    if (iv.size() != IvSize) throw std::invalid_argument("DES IV must be 8 bytes, got " + std::to_string(iv.size()));
}

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

Bytes Run(ByteView input, ByteView key, ByteView iv, bool encrypt) {
    const EVP_CIPHER* cipher = DesCbc();
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex2(ctx.get(), cipher, key.data(), iv.data(), encrypt ? 1 : 0, nullptr) != 1)
        throw std::runtime_error(detail::OpenSslFailure("DES-CBC setup failed"));
    // EVP lengths are int; the frame codec's payloads are far below that.
    if (input.size() > static_cast<size_t>(INT32_MAX - BlockSize))
        throw std::invalid_argument("DES input of " + std::to_string(input.size()) + " bytes is too long");
    // Padding adds 1 to 8 bytes, so one extra block is enough: 5 bytes encrypt to 8, and 8 bytes
    // encrypt to 16.
    Bytes out(input.size() + BlockSize);
    int written = 0, last = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
        throw std::runtime_error(detail::OpenSslFailure("DES-CBC failed"));
    // When decrypting, the update holds back the last block until its padding can be checked here.
    // A 16-byte ciphertext of 10 plain bytes yields 8 from the update and 2 from this call. A
    // failure means bad input when decrypting, but an OpenSSL error when encrypting, hence the two
    // exception types.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
        if (encrypt) throw std::runtime_error(detail::OpenSslFailure("DES-CBC failed"));
        detail::ClearOpenSslErrors();
        throw std::invalid_argument("DES-CBC decryption failed: bad padding (wrong key or IV, or damaged data)");
    }
    out.resize(static_cast<size_t>(written + last));
    return out;
}

}  // namespace

Bytes Encrypt(ByteView plain, ByteView key, ByteView iv) {
    CheckSizes(key, iv);
    return Run(plain, key, iv, true);
}

Bytes Decrypt(ByteView cipher, ByteView key, ByteView iv) {
    CheckSizes(key, iv);
    // Padding makes even an empty plain text one block long, so Encrypt never produces an empty
    // ciphertext.
    if (cipher.empty() || cipher.size() % BlockSize != 0)
        throw std::invalid_argument("DES ciphertext must be a non-empty multiple of 8 bytes, got " +
                                    std::to_string(cipher.size()));
    return Run(cipher, key, iv, false);
}

}  // namespace zorvan::engine::codec::Des
