/*
 * Hashes a stream with BCrypt and returns its SHA-256 as hex; ok carries a failure in the
 * constructor or update through to hex_digest, which then returns an empty string.
 */
#include <windows.h>
#include <bcrypt.h>

#include <vector>

#include "engine/net/sha256.h"

namespace vt {

struct Sha256::State {
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = false;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->ok = BCryptOpenAlgorithmProvider(&state_->alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) >= 0 &&
                 BCryptCreateHash(state_->alg, &state_->hash, nullptr, 0, nullptr, 0, 0) >= 0;
}

Sha256::~Sha256() {
    if (state_->hash) BCryptDestroyHash(state_->hash);
    if (state_->alg) BCryptCloseAlgorithmProvider(state_->alg, 0);
}

void Sha256::update(const char* data, std::size_t size) {
    while (state_->ok && size > 0) {
        // BCryptHashData takes a 32-bit length, so input goes in pieces of at most 1 GiB: 2.5 GiB
        // takes three calls.
        const ULONG piece = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
        state_->ok = BCryptHashData(state_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data)), piece, 0) >= 0;
        data += piece;
        size -= piece;
    }
}

std::string Sha256::hex_digest() {
    unsigned char digest[32];
    if (!state_->ok || BCryptFinishHash(state_->hash, digest, sizeof digest, 0) < 0) return {};
    // A finished hash takes no more data, so a later update does nothing and a second hex_digest
    // is empty.
    state_->ok = false;
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

}  // namespace vt
