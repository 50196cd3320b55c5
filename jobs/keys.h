// The window's access keys: the label of each control a key reaches, with
// "&" before its letter, and the key as the texts name it ("Alt+M"). The
// window builds its labels from this table and every text takes its keys
// from it, so a text never names a key the window does not have.
#pragma once

#include <string>

namespace vt {

enum class Key {
    Link,
    Weiter,
    SelectAll,
    SelectNone,
    Quality,
    Format,
    TargetFolder,
    Browser,
    CookieFile,
    Download,
    Update,
};

// Every key, in the order of the window's controls.
inline constexpr Key ALL_KEYS[] = {Key::Link,       Key::Weiter,   Key::SelectAll, Key::SelectNone,
                                   Key::Quality,    Key::Format,   Key::TargetFolder, Key::Browser,
                                   Key::CookieFile, Key::Download, Key::Update};

// The label of the control the key reaches (UTF-8): a button's own, or the
// text the window puts right before its control.
constexpr const char* key_label(Key key) {
    switch (key) {
        case Key::Link: return "&Link (Facebook, Twitter/X, Vimeo):";
        case Key::Weiter: return "&Weiter";
        case Key::SelectAll: return "&Alle auswählen";
        case Key::SelectNone: return "&Keine auswählen";
        case Key::Quality: return "&Qualität:";
        case Key::Format: return "&Format:";
        case Key::TargetFolder: return "&Zielordner:";
        case Key::Browser: return "Cookies aus &Browser übernehmen (für private/eingeloggte Inhalte):";
        case Key::CookieFile: return "&Cookie-Datei (Fallback, falls Browser-Import nicht funktioniert):";
        case Key::Download: return "&Download starten";
        case Key::Update: return "&Modul aktualisieren";
    }
    return "";
}

// The letter that follows the single "&" of the key's label, upper-case
// ("&&" stands for an ampersand of the text); 0 for a label without one.
constexpr char key_letter(Key key) {
    const char* label = key_label(key);
    for (; *label; ++label) {
        if (*label != '&') continue;
        if (label[1] == '&') {
            ++label;
            continue;
        }
        const char c = label[1];
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return 0;
}

// Every label carries a letter, and no two the same one.
constexpr bool keys_distinct() {
    for (Key a : ALL_KEYS) {
        if (key_letter(a) == 0) return false;
        for (Key b : ALL_KEYS)
            if (a != b && key_letter(a) == key_letter(b)) return false;
    }
    return true;
}
static_assert(keys_distinct(), "each key of the window has a letter of its own");

// "Alt+M", as a text names the key.
inline std::string alt_key(Key key) { return std::string("Alt+") + key_letter(key); }

}  // namespace vt
