// A detached OpenPGP signature checked against one pinned public key: the
// little of RFC 4880 / RFC 9580 that a release's signed checksum list needs
// and nothing more. Read: a version 4 RSA public key (its first packet, its
// fingerprint, and the key flags of its self-signature) and one version 4
// binary-document signature made with RSA and SHA-256 or SHA-512. Packet
// headers of both the old and the new format are read; everything else (other
// versions, algorithms, partial lengths, an unknown critical subpacket) is
// refused. The digest and the RSA check come from the platform's crypto
// library (engine/net/openpgp_openssl.cpp, engine/net/openpgp_bcrypt.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

using Bytes = std::vector<std::uint8_t>;

struct OpenPgpKey {
    Bytes modulus;          // RSA n, big-endian without leading zeros
    Bytes exponent;         // RSA e
    unsigned bits = 0;      // the modulus' length in bits
    std::array<std::uint8_t, 20> fingerprint{};  // v4: SHA-1 over the key packet
    bool may_sign = false;  // its self-signature's key flags allow signing data
    std::string fingerprint_hex() const;  // 40 upper-case hex digits
};

// Reads a transferable public key (binary, as `gpg --export` writes it).
// Empty when its first packet is not a version 4 RSA public key.
std::optional<OpenPgpKey> read_public_key(std::string_view data);

enum class SignatureCheck {
    good,
    malformed,     // not one well-formed signature packet
    unsupported,   // a version, algorithm, type or critical subpacket not read here
    other_key,     // it names another key as its issuer
    bad,           // the RSA check over the data failed
};

// Checks `signature` (binary, as `gpg --detach-sign` writes it) over `data`.
SignatureCheck check_detached_signature(const OpenPgpKey& key, std::string_view data, std::string_view signature);

// The platform's half (engine/net/openpgp_openssl.cpp, engine/net/openpgp_bcrypt.cpp).
enum class DigestKind { sha1, sha256, sha512 };
// The digest of the pieces in order; empty when the library failed.
Bytes digest_of(DigestKind kind, const std::vector<std::string_view>& pieces);
// RSASSA-PKCS1-v1_5: `signature` (as long as the modulus) over `digest`.
bool rsa_pkcs1_verify(const OpenPgpKey& key, DigestKind kind, const Bytes& digest, const Bytes& signature);

}  // namespace vt
