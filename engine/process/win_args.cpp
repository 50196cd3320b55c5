#include "engine/process/win_args.h"

namespace vt {

// Parse rules being inverted (CommandLineToArgvW / Microsoft C runtime):
// outside quotes, space and tab separate arguments; '"' toggles quoting;
// 2n backslashes before '"' give n backslashes and the quote toggles;
// 2n+1 backslashes before '"' give n backslashes and a literal '"';
// backslashes anywhere else are literal.
std::wstring quote_windows_arg(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < arg.size() && arg[i] == L'\\') {
            ++backslashes;
            ++i;
        }
        if (i == arg.size()) {
            // Doubled so the closing quote stays a quote.
            out.append(backslashes * 2, L'\\');
            break;
        }
        if (arg[i] == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
            out.push_back(L'"');
        } else {
            out.append(backslashes, L'\\');
            out.push_back(arg[i]);
        }
    }
    out.push_back(L'"');
    return out;
}

std::wstring windows_command_line(const std::vector<std::wstring>& args) {
    std::wstring line;
    for (const std::wstring& arg : args) {
        if (!line.empty()) line.push_back(L' ');
        line += quote_windows_arg(arg);
    }
    return line;
}

}  // namespace vt
