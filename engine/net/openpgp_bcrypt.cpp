// The digests and the RSA check of engine/net/openpgp.cpp with Windows' BCrypt.
#include <windows.h>
#include <bcrypt.h>

#include "engine/net/openpgp.h"

namespace vt {

namespace {

// The same identifier opens the hash provider in digest_of and names the hash inside the padding
// in rsa_pkcs1_verify, so a digest and its check agree on the algorithm.
LPCWSTR algorithm_of(DigestKind kind) {
    switch (kind) {
        case DigestKind::sha1: return BCRYPT_SHA1_ALGORITHM;
        case DigestKind::sha256: return BCRYPT_SHA256_ALGORITHM;
        case DigestKind::sha512: return BCRYPT_SHA512_ALGORITHM;
    }
    return BCRYPT_SHA256_ALGORITHM;
}

// Closes the provider on every return path. It is declared before the hash or key handle made from
// it, so those are destroyed first.
struct Provider {
    BCRYPT_ALG_HANDLE h = nullptr;
    ~Provider() {
        if (h) BCryptCloseAlgorithmProvider(h, 0);
    }
};

}  // namespace

Bytes digest_of(DigestKind kind, const std::vector<std::string_view>& pieces) {
    Provider alg;
    if (BCryptOpenAlgorithmProvider(&alg.h, algorithm_of(kind), nullptr, 0) < 0) return {};
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (BCryptCreateHash(alg.h, &hash, nullptr, 0, nullptr, 0, 0) < 0) return {};
    bool ok = true;
    // After the first failure ok short-circuits the remaining calls, yet control still reaches
    // BCryptDestroyHash below.
    for (std::string_view piece : pieces)
        ok = ok && BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(piece.data())),
                                  static_cast<ULONG>(piece.size()), 0) >= 0;
    // The provider reports the digest size, which sizes the output: 20 bytes for SHA-1, 32 for
    // SHA-256, 64 for SHA-512.
    DWORD length = 0, got = 0;
    ok = ok && BCryptGetProperty(alg.h, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length), sizeof length, &got,
                                 0) >= 0;
    Bytes out(ok ? length : 0);
    ok = ok && BCryptFinishHash(hash, out.data(), length, 0) >= 0;
    BCryptDestroyHash(hash);
    return ok ? out : Bytes();
}

bool rsa_pkcs1_verify(const OpenPgpKey& key, DigestKind kind, const Bytes& digest, const Bytes& signature) {
    // BCRYPT_RSAPUBLIC_BLOB: the header, then exponent and modulus big-endian.
    Bytes blob(sizeof(BCRYPT_RSAKEY_BLOB));
    // All fields must be written before the inserts below, which may reallocate blob and leave
    // header dangling.
    auto* header = reinterpret_cast<BCRYPT_RSAKEY_BLOB*>(blob.data());
    header->Magic = BCRYPT_RSAPUBLIC_MAGIC;
    header->BitLength = key.bits;
    header->cbPublicExp = static_cast<ULONG>(key.exponent.size());
    header->cbModulus = static_cast<ULONG>(key.modulus.size());
    header->cbPrime1 = header->cbPrime2 = 0;
    // The parts follow in the lengths the header states: a 2048-bit key with exponent 65537 adds 3
    // and then 256 bytes.
    blob.insert(blob.end(), key.exponent.begin(), key.exponent.end());
    blob.insert(blob.end(), key.modulus.begin(), key.modulus.end());
    Provider rsa;
    if (BCryptOpenAlgorithmProvider(&rsa.h, BCRYPT_RSA_ALGORITHM, nullptr, 0) < 0) return false;
    BCRYPT_KEY_HANDLE handle = nullptr;
    if (BCryptImportKeyPair(rsa.h, nullptr, BCRYPT_RSAPUBLIC_BLOB, &handle, blob.data(),
                            static_cast<ULONG>(blob.size()), 0) < 0)
        return false;
    // A PKCS#1 v1.5 signature covers the hash's identifier as well as the digest, so BCrypt must
    // be told which hash was used.
    BCRYPT_PKCS1_PADDING_INFO padding{algorithm_of(kind)};
    const NTSTATUS status =
        BCryptVerifySignature(handle, &padding, const_cast<PUCHAR>(digest.data()), static_cast<ULONG>(digest.size()),
                              const_cast<PUCHAR>(signature.data()), static_cast<ULONG>(signature.size()),
                              BCRYPT_PAD_PKCS1);
    BCryptDestroyKey(handle);
    return status >= 0;
}

}  // namespace vt
