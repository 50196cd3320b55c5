// The digests and the RSA check of engine/net/openpgp.cpp with OpenSSL's
// libcrypto (3.0: the key is built from its numbers through OSSL_PARAM).
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <memory>

#include "engine/net/openpgp.h"

namespace vt {

namespace {

const EVP_MD* md_of(DigestKind kind) {
    switch (kind) {
        case DigestKind::sha1: return EVP_sha1();
        case DigestKind::sha256: return EVP_sha256();
        case DigestKind::sha512: return EVP_sha512();
    }
    return nullptr;
}

// Frees p with the given function at scope end, so every early return releases what was made so
// far. It must not be copied, or both copies would free the same pointer.
template <typename T, void (*Free)(T*)>
struct Owned {
    T* p = nullptr;
    ~Owned() {
        if (p) Free(p);
    }
};

}  // namespace

Bytes digest_of(DigestKind kind, const std::vector<std::string_view>& pieces) {
    Owned<EVP_MD_CTX, EVP_MD_CTX_free> ctx{EVP_MD_CTX_new()};
    if (!ctx.p || EVP_DigestInit_ex(ctx.p, md_of(kind), nullptr) != 1) return {};
    for (std::string_view piece : pieces)
        if (EVP_DigestUpdate(ctx.p, piece.data(), piece.size()) != 1) return {};
    // Sized for the largest digest; length then says how much was filled, such as 20 bytes for
    // SHA-1.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.p, out, &length) != 1) return {};
    return Bytes(out, out + length);
}

bool rsa_pkcs1_verify(const OpenPgpKey& key, DigestKind kind, const Bytes& digest, const Bytes& signature) {
    // BN_bin2bn reads big-endian bytes, the order the key stores: 01 00 01 becomes 65537.
    Owned<BIGNUM, BN_free> n{BN_bin2bn(key.modulus.data(), int(key.modulus.size()), nullptr)};
    Owned<BIGNUM, BN_free> e{BN_bin2bn(key.exponent.data(), int(key.exponent.size()), nullptr)};
    // The builder refers to n and e until OSSL_PARAM_BLD_to_param runs, so both must outlive that
    // call.
    Owned<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> build{OSSL_PARAM_BLD_new()};
    if (!n.p || !e.p || !build.p || OSSL_PARAM_BLD_push_BN(build.p, OSSL_PKEY_PARAM_RSA_N, n.p) != 1 ||
        OSSL_PARAM_BLD_push_BN(build.p, OSSL_PKEY_PARAM_RSA_E, e.p) != 1)
        return false;
    Owned<OSSL_PARAM, OSSL_PARAM_free> params{OSSL_PARAM_BLD_to_param(build.p)};
    Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> from{EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)};
    EVP_PKEY* raw = nullptr;
    if (!params.p || !from.p || EVP_PKEY_fromdata_init(from.p) != 1 ||
        EVP_PKEY_fromdata(from.p, &raw, EVP_PKEY_PUBLIC_KEY, params.p) != 1)
        return false;
    // EVP_PKEY_fromdata hands over a new key in raw; pkey takes it so that it is freed on return.
    Owned<EVP_PKEY, EVP_PKEY_free> pkey{raw};
    Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> verify{EVP_PKEY_CTX_new(pkey.p, nullptr)};
    // Verification must be initialised before padding and hash are set. EVP_PKEY_verify gives 0
    // for a mismatch and a negative value for other errors, so only 1 counts as good.
    return verify.p && EVP_PKEY_verify_init(verify.p) == 1 &&
           EVP_PKEY_CTX_set_rsa_padding(verify.p, RSA_PKCS1_PADDING) == 1 &&
           EVP_PKEY_CTX_set_signature_md(verify.p, md_of(kind)) == 1 &&
           EVP_PKEY_verify(verify.p, signature.data(), signature.size(), digest.data(), digest.size()) == 1;
}

}  // namespace vt
