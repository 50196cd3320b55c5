// The window's access keys, as the texts name them ("Alt+M"). Every text
// that names a key takes it from here, and the window's labels carry the
// same letters, so a text never names a key the window does not have.
#pragma once

#include <string>

namespace vt {

enum class Key {
    Link,          // "&Link (Facebook, Twitter/X, Vimeo):"
    Weiter,        // "&Weiter"
    SelectAll,     // "&Alle auswählen"
    SelectNone,    // "&Keine auswählen"
    Quality,       // "&Qualität:"
    Format,        // "&Format:"
    TargetFolder,  // "&Zielordner:"
    Browser,       // "Cookies aus &Browser übernehmen ..."
    CookieFile,    // "&Cookie-Datei ..."
    Download,      // "&Download starten"
    Update,        // "&Modul aktualisieren"
};

// The letter that follows "&" in the control's label.
constexpr char key_letter(Key key) {
    switch (key) {
        case Key::Link: return 'L';
        case Key::Weiter: return 'W';
        case Key::SelectAll: return 'A';
        case Key::SelectNone: return 'K';
        case Key::Quality: return 'Q';
        case Key::Format: return 'F';
        case Key::TargetFolder: return 'Z';
        case Key::Browser: return 'B';
        case Key::CookieFile: return 'C';
        case Key::Download: return 'D';
        case Key::Update: return 'M';
    }
    return '?';
}

// "Alt+M", as a text names the key.
inline std::string alt_key(Key key) { return std::string("Alt+") + key_letter(key); }

}  // namespace vt
