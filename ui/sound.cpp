#include "ui/sound.h"

#include <memory>
#include <system_error>

#include <wx/log.h>
#include <wx/sound.h>

#include "base/utf8.h"
#include "ui/platform.h"

namespace vt {

void play_sound_async(const std::filesystem::path& wav) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(wav, ec)) return;
    if (play_sound_natively(u8string_of(wav))) return;
    // wxSound reports load and device problems through wxLog, which would
    // open a dialog; the completion sound must fail without a word.
    wxLogNull quiet;
    // Kept alive after the call: asynchronous playback still reads it.
    static std::unique_ptr<wxSound> sound;
    auto next = std::make_unique<wxSound>();
    if (!next->Create(wxString::FromUTF8(u8string_of(wav))) || !next->IsOk()) return;
    if (sound) sound->Stop();
    sound = std::move(next);
    sound->Play(wxSOUND_ASYNC);
}

}  // namespace vt
