// libFuzzer target for the release signature's reader: whatever bytes come
// as a key or as a signature, reading them must not crash or hang, and no
// signature passes that the pinned key did not make over the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/net/openpgp.h"
#include "jobs/engine_setup/release_key.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // As a key: read, and as the key of a signature over fixed data.
    if (const auto key = vt::read_public_key(bytes)) {
        if (key->modulus.empty() || key->exponent.empty()) std::abort();
        (void)vt::check_detached_signature(*key, "data", bytes.substr(size / 2));
    }
    // As a signature by the pinned key over a list it never signed: the
    // release's key cannot have signed these bytes, so none may pass.
    static const auto pinned = vt::read_public_key(vt::engine_signing_key());
    if (!pinned) std::abort();
    if (vt::check_detached_signature(*pinned, "0000  yt-dlp_linux\n", bytes) == vt::SignatureCheck::good) std::abort();
    return 0;
}
