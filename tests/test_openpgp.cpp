// The release signature's check: the pinned key read as the program reads
// it, and signatures made by gpg with the loopback release server's
// throw-away key (RSA 4096, SHA-256 and SHA-512 digests), each refused
// once any byte of the list or of the signature is changed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/utf8.h"
#include "engine/net/openpgp.h"
#include "jobs/engine_setup/release_key.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as it stands, which signatures and keys need. A file that cannot be
// opened gives an empty string, not an error, so callers have to check for that.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fingerprint is compared with a literal as well as with the program's constant, so replacing
// key and constant together still fails here. The exponent is 65537, high byte first.
TEST(OpenPgp, ThePinnedKeyIsTheEnginesSigningKey) {
    const std::optional<OpenPgpKey> key = read_public_key(engine_signing_key());
    ASSERT_TRUE(key);
    EXPECT_EQ(key->fingerprint_hex(), "AC0CBBE6848D6A873464AF4E57CF65933B5A7581");
    EXPECT_EQ(key->fingerprint_hex(), ENGINE_SIGNING_FINGERPRINT);
    EXPECT_EQ(key->bits, 4096u);
    EXPECT_EQ(key->exponent, (Bytes{0x01, 0x00, 0x01}));
    EXPECT_TRUE(key->may_sign);
}

TEST(OpenPgp, KeysAndSignaturesOfOtherShapesAreRefused) {
    const std::string pinned(engine_signing_key());
    std::string v3 = pinned;
    // The packet's header takes bytes 0 to 2, so the version stands at 3; four bytes of creation
    // time follow, then the algorithm at 8.
    v3[3] = 3;  // the key packet's version
    std::string dsa = pinned;
    dsa[8] = 17;  // its algorithm
    for (const std::string& bad : {v3, dsa, pinned.substr(0, 200), std::string(), std::string("\xb4\x01x", 3)})
        EXPECT_FALSE(read_public_key(bad));
    const OpenPgpKey key = *read_public_key(pinned);
    // The key's own self-signature is no signature of a document.
    const std::string certification = pinned.substr(585);
    // The 585 above is where the signature starts within this very key; another pinned key may
    // need another offset. The packet is well formed but of the wrong kind, hence unsupported,
    // while a key or nothing in its place is malformed.
    EXPECT_EQ(check_detached_signature(key, "x", certification), SignatureCheck::unsupported);
    EXPECT_EQ(check_detached_signature(key, "x", pinned), SignatureCheck::malformed);
    EXPECT_EQ(check_detached_signature(key, "x", ""), SignatureCheck::malformed);
}

// Tests on this fixture need files made outside the test program and are skipped, not failed,
// without them.
class OpenPgpSigned : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("VT_RELEASE_SERVER_DIR");
        // Only this one file is looked for. If it exists and another is missing, the test runs and
        // fails. The null check has to come first, as the path is built from dir.
        if (!dir || !fs::exists(u8path_of(dir) / "sample.sha512.sig"))
            GTEST_SKIP() << "VT_RELEASE_SERVER_DIR holds no test keys";
        state = u8path_of(dir);
    }
    fs::path state;
};

TEST_F(OpenPgpSigned, AGoodSignatureCountsAndNoChangedByteDoes) {
    const std::optional<OpenPgpKey> key = read_public_key(read_all(state / "signing.gpg"));
    const std::optional<OpenPgpKey> other = read_public_key(read_all(state / "other.gpg"));
    ASSERT_TRUE(key && other);
    EXPECT_EQ(key->bits, 4096u);
    EXPECT_TRUE(key->may_sign);
    const std::string list = read_all(state / "sample.txt");
    ASSERT_FALSE(list.empty());
    for (const char* digest : {"sha256", "sha512"}) {
        SCOPED_TRACE(digest);
        const std::string signature = read_all(state / (std::string("sample.") + digest + ".sig"));
        EXPECT_EQ(check_detached_signature(*key, list, signature), SignatureCheck::good);
        // A signature by a different key has its own result, apart from one that does not match
        // the text.
        EXPECT_EQ(check_detached_signature(*other, list, signature), SignatureCheck::other_key);
        // The signature covers the exact bytes: even a line end added at the end counts as a
        // change.
        EXPECT_EQ(check_detached_signature(*key, list + "\n", signature), SignatureCheck::bad);
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::string changed = list;
            // Flipping the lowest bit always gives a different byte, so no round checks the
            // unchanged list by accident.
            changed[i] = static_cast<char>(changed[i] ^ 0x01);
            EXPECT_EQ(check_detached_signature(*key, changed, signature), SignatureCheck::bad) << "list byte " << i;
        }
        for (std::size_t i = 0; i < signature.size(); ++i) {
            std::string changed = signature;
            changed[i] = static_cast<char>(changed[i] ^ 0x01);
            // Any result but good will do: the flipped byte may hit the packet's structure, an
            // algorithm or the signed number, and each can be refused for a different reason.
            EXPECT_NE(check_detached_signature(*key, list, changed), SignatureCheck::good) << "signature byte " << i;
        }
    }
}

}  // namespace
}  // namespace vt
