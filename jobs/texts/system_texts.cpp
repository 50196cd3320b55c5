#include "jobs/texts/system_texts.h"

#include <initializer_list>
#include <new>

#include "base/utf8.h"

namespace vt {

std::string shown_path(const std::string& path) {
    // Bytes of UTF-8: the start keeps the drive and the first folders, the
    // end the last folders and the name.
    constexpr std::size_t kWhole = 120, kStart = 50, kEnd = 60;
    if (path.size() <= kWhole) return path;
    const std::size_t start = grapheme_cut(path, kStart);
    const std::size_t end = grapheme_cut(path, path.size() - kEnd);
    return path.substr(0, start) + "…" + path.substr(end);
}

std::string system_reason(const std::error_code& ec) {
    using std::errc;
    const auto is = [&ec](std::initializer_list<errc> kinds, std::initializer_list<int> windows_codes) {
        for (errc k : kinds)
            if (ec == k) return true;
#ifdef _WIN32
        // Not every runtime maps Windows' own codes to the portable ones.
        if (ec.category() == std::system_category())
            for (int code : windows_codes)
                if (ec.value() == code) return true;
#else
        (void)windows_codes;
#endif
        return false;
    };
    if (!ec) return {};
    // Windows: ERROR_ACCESS_DENIED 5, ERROR_FILE_NOT_FOUND 2, ERROR_PATH_NOT_FOUND 3, ERROR_HANDLE_DISK_FULL 39,
    // ERROR_DISK_FULL 112, ERROR_FILENAME_EXCED_RANGE 206, ERROR_SHARING_VIOLATION 32, ERROR_LOCK_VIOLATION 33,
    // ERROR_WRITE_PROTECT 19, ERROR_DIRECTORY 267, ERROR_FILE_EXISTS 80, ERROR_ALREADY_EXISTS 183.
    if (is({errc::permission_denied, errc::operation_not_permitted}, {5}))
        return "Das System verweigert den Zugriff.";
    if (is({errc::no_such_file_or_directory}, {2, 3})) return "Der Ordner oder die Datei ist nicht vorhanden.";
    if (is({errc::no_space_on_device, errc::file_too_large}, {39, 112})) return "Auf dem Datenträger ist kein Platz mehr.";
    if (is({errc::filename_too_long}, {206})) return "Der Name oder Pfad ist zu lang.";
    if (is({errc::device_or_resource_busy, errc::text_file_busy}, {32, 33}))
        return "Die Datei wird gerade von einem anderen Programm benutzt.";
    if (is({errc::read_only_file_system}, {19})) return "Der Datenträger ist schreibgeschützt.";
    if (is({errc::not_a_directory}, {267})) return "Ein Teil des Pfades ist eine Datei, kein Ordner.";
    if (is({errc::file_exists}, {80, 183})) return "Dort liegt schon eine Datei dieses Namens.";
    // ERROR_BAD_EXE_FORMAT 193
    if (is({errc::executable_format_error}, {193})) return "Die Datei ist kein Programm, das dieses System starten kann.";
    return {};
}

std::string thrown_text(const Thrown& thrown) {
    switch (thrown.kind) {
    case Thrown::Kind::system: return with_system_reason("Ein Schritt des Programms schlug fehl.", thrown.code);
    case Thrown::Kind::out_of_memory: return "Der Arbeitsspeicher reicht nicht aus.";
    case Thrown::Kind::other: break;
    }
    return "Ein unerwarteter Fehler ist aufgetreten.";
}

std::string exception_text(const std::exception& e) { return thrown_text(thrown_by(e)); }

std::string with_system_reason(const std::string& sentence, const std::error_code& ec) {
    if (!ec) return sentence;
    const std::string german = system_reason(ec);
    if (!german.empty()) return sentence + " " + german;
    // The system's own text may be English (always on Windows under wine,
    // often elsewhere): its number is what a helper can look up.
    return sentence + " (Systemfehler " + std::to_string(ec.value()) + ")";
}

}  // namespace vt
