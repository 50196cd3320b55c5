// A stand-in screen reader for the Windows tests, in a process of its own as
// a real one is: it hooks EVENT_OBJECT_LIVEREGIONCHANGED out of context,
// reads the name of each event's object through MSAA, as NVDA does for a live
// region, and appends it as a UTF-8 line to the file named by its argument.
// The file holds "bereit" as its first line once the hook is in place. Ends
// on WM_QUIT (PostThreadMessage to its main thread).
#include "base/utf8.h"
#include "base/windows_api.h"

#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

FILE* out = nullptr;

void write_line(const std::string& line) {
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

void CALLBACK on_event(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    IAccessible* acc = nullptr;
    VARIANT id;
    ::VariantInit(&id);
    if (FAILED(::AccessibleObjectFromEvent(hwnd, object, child, &acc, &id)) || !acc) {
        write_line("(kein Objekt)");
        return;
    }
    BSTR name = nullptr;
    if (SUCCEEDED(acc->get_accName(id, &name)) && name)
        write_line(vt::wide_to_utf8(std::wstring(name, ::SysStringLen(name))));
    else
        write_line("(kein Name)");
    ::SysFreeString(name);
    ::VariantClear(&id);
    acc->Release();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    out = ::_wfopen(argv[1], L"wb");
    if (!out) return 2;
    ::CoInitialize(nullptr);
    constexpr DWORD LIVE_REGION_CHANGED = 0x8019;  // EVENT_OBJECT_LIVEREGIONCHANGED
    HWINEVENTHOOK hook = ::SetWinEventHook(LIVE_REGION_CHANGED, LIVE_REGION_CHANGED, nullptr, on_event, 0, 0,
                                           WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (!hook) return 3;
    // A message queue exists before anyone is told to post to it.
    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    write_line("bereit");
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    ::UnhookWinEvent(hook);
    ::CoUninitialize();
    std::fclose(out);
    return 0;
}
