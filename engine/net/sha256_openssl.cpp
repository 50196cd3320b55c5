/*
 * Feeds a stream into one OpenSSL digest context and returns its SHA-256 as hex; ok, cleared by a
 * failure, turns later updates into no-ops and the result into an empty string.
 */
#include <openssl/evp.h>

#include "engine/net/sha256.h"

namespace vt {

struct Sha256::State {
    EVP_MD_CTX* ctx = nullptr;
    bool ok = false;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->ctx = EVP_MD_CTX_new();
    state_->ok = state_->ctx && EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) == 1;
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->ctx); }

void Sha256::update(const char* data, std::size_t size) {
    if (state_->ok) state_->ok = EVP_DigestUpdate(state_->ctx, data, size) == 1;
}

std::string Sha256::hex_digest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!state_->ok || EVP_DigestFinal_ex(state_->ctx, digest, &length) != 1) return {};
    // The context is finalised, so further updates are skipped and another call returns an empty
    // string.
    state_->ok = false;
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace vt
