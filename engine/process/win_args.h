// Windows command lines: quoting one argument by the Microsoft C runtime's
// rules (CommandLineToArgvW), so that the child's argv gets exactly this text
// back. Pure, built on every platform so that it is tested everywhere.
#pragma once

#include <string>
#include <vector>

namespace vt {

std::wstring quote_windows_arg(const std::wstring& arg);
std::wstring windows_command_line(const std::vector<std::wstring>& args);

}  // namespace vt
