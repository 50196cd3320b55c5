#include "engine/net/openpgp.h"

#include <algorithm>

namespace vt {

namespace {

// RFC 4880 section 4.3 / RFC 9580 section 5: the packet tags read here.
constexpr int TAG_SIGNATURE = 2;
constexpr int TAG_PUBLIC_KEY = 6;
constexpr int TAG_USER_ID = 13;
constexpr int TAG_PUBLIC_SUBKEY = 14;
// Section 9.1: RSA (Encrypt or Sign) and RSA Sign-Only.
constexpr int ALG_RSA = 1;
constexpr int ALG_RSA_SIGN = 3;
// Section 9.5: SHA-256 and SHA-512.
constexpr int HASH_SHA256 = 8;
constexpr int HASH_SHA512 = 10;
// Section 5.2.3.x: the subpackets read here.
constexpr int SUB_CREATED = 2;
constexpr int SUB_EXPIRES = 3;
constexpr int SUB_ISSUER = 16;
constexpr int SUB_KEY_FLAGS = 27;
constexpr int SUB_ISSUER_FPR = 33;
constexpr std::size_t MAX_PACKET = 64 * 1024;

// A reader over bytes that fails once for good: every read after running
// out yields zeros and leaves ok() false.
struct Reader {
    std::string_view data;
    std::size_t at = 0;
    bool failed = false;

    bool ok() const { return !failed; }
    std::size_t left() const { return failed ? 0 : data.size() - at; }
    unsigned byte() {
        if (left() < 1) {
            failed = true;
            return 0;
        }
        return static_cast<std::uint8_t>(data[at++]);
    }
    std::uint32_t number(int octets) {
        std::uint32_t n = 0;
        for (int i = 0; i < octets; ++i) n = (n << 8) | byte();
        return n;
    }
    // Section 4.2.2 and 5.2.3.1: a length whose first octet `first` was
    // read already: one octet below 192, two up to 254, else four more.
    std::uint32_t length(unsigned first) {
        if (first < 192) return first;
        if (first < 255) return ((first - 192) << 8) + byte() + 192;
        return number(4);
    }
    std::string_view take(std::size_t n) {
        if (left() < n) {
            failed = true;
            return {};
        }
        const std::string_view piece = data.substr(at, n);
        at += n;
        return piece;
    }
    // Section 3.2: a two-octet bit count, then the number's octets. The
    // count must be the number's own length: no leading zeros.
    Bytes mpi() {
        const std::uint32_t bits = number(2);
        const std::string_view raw = take((bits + 7) / 8);
        Bytes n(raw.begin(), raw.end());
        std::uint32_t actual = static_cast<std::uint32_t>(n.size() * 8);
        for (std::uint8_t top = n.empty() ? 0x80 : n[0]; actual > 0 && !(top & 0x80); top = std::uint8_t(top << 1))
            --actual;
        if (n.empty() || actual != bits) failed = true;
        return n;
    }
};

struct Packet {
    int tag = 0;
    std::string_view body;
};

// Section 4.2: one packet of either header format. Partial and indeterminate
// lengths are refused (no signature or key packet needs them).
std::optional<Packet> next_packet(Reader& r) {
    const unsigned head = r.byte();
    if (!r.ok() || !(head & 0x80)) return std::nullopt;
    Packet p;
    std::uint32_t length = 0;
    if (head & 0x40) {
        p.tag = head & 0x3f;
        const unsigned first = r.byte();
        if (first >= 224 && first < 255) return std::nullopt;  // a partial body length
        length = r.length(first);
    } else {
        p.tag = (head >> 2) & 0x0f;
        switch (head & 3) {
            case 0: length = r.number(1); break;
            case 1: length = r.number(2); break;
            case 2: length = r.number(4); break;
            default: return std::nullopt;
        }
    }
    if (!r.ok() || length > MAX_PACKET) return std::nullopt;
    p.body = r.take(length);
    if (!r.ok()) return std::nullopt;
    return p;
}

struct Subpacket {
    int type = 0;
    bool critical = false;
    std::string_view body;
};

// Section 5.2.3.1: the subpackets of one area; empty when it is malformed.
std::optional<std::vector<Subpacket>> subpackets(std::string_view area) {
    std::vector<Subpacket> out;
    Reader r{area};
    while (r.ok() && r.left() > 0) {
        const std::uint32_t length = r.length(r.byte());
        if (!r.ok() || length == 0) return std::nullopt;
        const std::string_view body = r.take(length);
        if (!r.ok()) return std::nullopt;
        const auto type = static_cast<std::uint8_t>(body[0]);
        out.push_back({type & 0x7f, (type & 0x80) != 0, body.substr(1)});
    }
    if (!r.ok()) return std::nullopt;
    return out;
}

struct Signature {
    int type = 0;
    int algorithm = 0;
    int hash = 0;
    std::string_view hashed_part;  // version .. end of the hashed subpackets
    std::vector<Subpacket> hashed;
    std::vector<Subpacket> unhashed;
    unsigned left16 = 0;
    Bytes value;
};

// Section 5.2.3: a version 4 signature packet's body.
std::optional<Signature> read_signature(std::string_view body) {
    Reader r{body};
    Signature s;
    if (r.byte() != 4) return std::nullopt;
    s.type = static_cast<int>(r.byte());
    s.algorithm = static_cast<int>(r.byte());
    s.hash = static_cast<int>(r.byte());
    const std::string_view hashed_area = r.take(r.number(2));
    if (!r.ok()) return std::nullopt;
    s.hashed_part = body.substr(0, r.at);
    const std::string_view unhashed_area = r.take(r.number(2));
    s.left16 = r.number(2);
    if (!r.ok()) return std::nullopt;
    auto hashed = subpackets(hashed_area);
    auto unhashed = subpackets(unhashed_area);
    if (!hashed || !unhashed) return std::nullopt;
    s.hashed = std::move(*hashed);
    s.unhashed = std::move(*unhashed);
    if (s.algorithm == ALG_RSA || s.algorithm == ALG_RSA_SIGN) {
        s.value = r.mpi();
        if (!r.ok() || r.left() != 0) return std::nullopt;
    }
    return s;
}

std::optional<DigestKind> digest_kind(int hash) {
    if (hash == HASH_SHA256) return DigestKind::sha256;
    if (hash == HASH_SHA512) return DigestKind::sha512;
    return std::nullopt;
}

// Section 5.2.4: the data, the hashed part of the signature and its trailer.
Bytes signed_digest(DigestKind kind, std::string_view data, const Signature& s) {
    const std::size_t n = s.hashed_part.size();
    const char trailer[6] = {4, char(0xff), char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    return digest_of(kind, {data, s.hashed_part, std::string_view(trailer, sizeof trailer)});
}

bool rsa_check(const OpenPgpKey& key, DigestKind kind, const Bytes& digest, const Signature& s) {
    if (digest.size() < 2 || (unsigned(digest[0]) << 8 | digest[1]) != s.left16) return false;
    if (s.value.empty() || s.value.size() > key.modulus.size()) return false;
    Bytes padded(key.modulus.size() - s.value.size(), 0);
    padded.insert(padded.end(), s.value.begin(), s.value.end());
    return rsa_pkcs1_verify(key, kind, digest, padded);
}

}  // namespace

std::string OpenPgpKey::fingerprint_hex() const {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : fingerprint) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::optional<OpenPgpKey> read_public_key(std::string_view data) {
    Reader r{data};
    const std::optional<Packet> first = next_packet(r);
    if (!first || first->tag != TAG_PUBLIC_KEY) return std::nullopt;
    Reader k{first->body};
    if (k.byte() != 4) return std::nullopt;
    k.number(4);  // creation time
    const unsigned algorithm = k.byte();
    if (algorithm != ALG_RSA && algorithm != ALG_RSA_SIGN) return std::nullopt;
    OpenPgpKey key;
    key.modulus = k.mpi();
    key.exponent = k.mpi();
    if (!k.ok() || k.left() != 0 || key.modulus.empty() || key.exponent.empty()) return std::nullopt;
    key.bits = static_cast<unsigned>(key.modulus.size() * 8);
    for (std::uint8_t top = key.modulus[0]; !(top & 0x80); top = std::uint8_t(top << 1)) --key.bits;
    // Section 12.2 (RFC 4880): SHA-1 over 0x99, the two-octet length and the body.
    const std::size_t n = first->body.size();
    const char prefix[3] = {char(0x99), char(n >> 8), char(n)};
    const Bytes fingerprint = digest_of(DigestKind::sha1, {std::string_view(prefix, 3), first->body});
    if (fingerprint.size() != key.fingerprint.size()) return std::nullopt;
    std::copy(fingerprint.begin(), fingerprint.end(), key.fingerprint.begin());

    // The key flags of its self-signatures over a user ID (types 0x10..0x13),
    // up to the first subkey: section 5.2.3.21, flag 0x02 "may sign data".
    // The key is pinned, not found: these are read, not verified.
    bool in_user_id = false;
    while (r.ok() && r.left() > 0) {
        const std::optional<Packet> p = next_packet(r);
        if (!p || p->tag == TAG_PUBLIC_SUBKEY) break;
        if (p->tag == TAG_USER_ID) in_user_id = true;
        if (p->tag != TAG_SIGNATURE || !in_user_id) continue;
        const std::optional<Signature> s = read_signature(p->body);
        if (!s || s->type < 0x10 || s->type > 0x13) continue;
        for (const Subpacket& sub : s->hashed)
            if (sub.type == SUB_KEY_FLAGS && !sub.body.empty() && (static_cast<std::uint8_t>(sub.body[0]) & 0x02))
                key.may_sign = true;
    }
    return key;
}

SignatureCheck check_detached_signature(const OpenPgpKey& key, std::string_view data, std::string_view signature) {
    Reader r{signature};
    const std::optional<Packet> p = next_packet(r);
    if (!p || p->tag != TAG_SIGNATURE || r.left() != 0) return SignatureCheck::malformed;
    if (p->body.empty()) return SignatureCheck::malformed;
    if (static_cast<std::uint8_t>(p->body[0]) != 4) return SignatureCheck::unsupported;
    const std::optional<Signature> s = read_signature(p->body);
    if (!s) return SignatureCheck::malformed;
    // A signature of a binary document (type 0x00), by RSA, with a digest read here.
    const std::optional<DigestKind> kind = digest_kind(s->hash);
    if (s->type != 0x00 || (s->algorithm != ALG_RSA && s->algorithm != ALG_RSA_SIGN) || !kind)
        return SignatureCheck::unsupported;
    bool created = false;
    for (const Subpacket& sub : s->hashed) {
        if (sub.type == SUB_CREATED && sub.body.size() == 4) created = true;
        // An expiry a verifier does not heed would stretch its meaning: refused.
        if (sub.type == SUB_EXPIRES) return SignatureCheck::unsupported;
        const bool known = sub.type == SUB_CREATED || sub.type == SUB_ISSUER || sub.type == SUB_ISSUER_FPR;
        if (sub.critical && !known) return SignatureCheck::unsupported;
    }
    if (!created) return SignatureCheck::malformed;
    // The unhashed area is no part of what was signed: it may only name the
    // issuer, so that no byte of the signature can change unnoticed.
    for (const Subpacket& sub : s->unhashed)
        if (sub.critical || (sub.type != SUB_ISSUER && sub.type != SUB_ISSUER_FPR)) return SignatureCheck::unsupported;
    // The issuer, in either area: the fingerprint (v4: 20 octets after its
    // version 4) or the key ID (its last eight octets).
    auto names_another = [&](const std::vector<Subpacket>& area) {
        for (const Subpacket& sub : area) {
            if (sub.type == SUB_ISSUER_FPR && sub.body.size() == 21 && sub.body[0] == 4 &&
                !std::equal(key.fingerprint.begin(), key.fingerprint.end(), sub.body.begin() + 1,
                            [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
                return true;
            if (sub.type == SUB_ISSUER && sub.body.size() == 8 &&
                !std::equal(key.fingerprint.end() - 8, key.fingerprint.end(), sub.body.begin(),
                            [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }))
                return true;
        }
        return false;
    };
    if (names_another(s->hashed) || names_another(s->unhashed)) return SignatureCheck::other_key;
    const Bytes digest = signed_digest(*kind, data, *s);
    return rsa_check(key, *kind, digest, *s) ? SignatureCheck::good : SignatureCheck::bad;
}

}  // namespace vt
