// The native layer beneath wxMSW: MSAA names for the controls, and status
// texts that screen readers speak although the status line never has the
// focus (JAWS' own interface, a UI Automation notification, or an MSAA
// live-region event; StatusAnnouncer chooses). The completion sound is
// wxSound's.
#include "ui/platform.h"

#include <algorithm>
#include <cctype>

#include <wx/access.h>
#include <wx/checklst.h>
#include <wx/renderer.h>
#include <wx/filepicker.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <wx/msw/wrapwin.h>
#include <ole2.h>
#include <oleacc.h>
#include <uiautomationcore.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace vt {

void tune_check_list(wxCheckListBox*) {}

int check_list_row_height(wxCheckListBox* list) {
    // The list box knows the height of its owner-drawn rows.
    const LRESULT h = ::SendMessageW(static_cast<HWND>(list->GetHWND()), LB_GETITEMHEIGHT, 0, 0);
    if (h > 0 && h != LB_ERR) return static_cast<int>(h);
    return std::max(list->GetCharHeight(), list->FromDIP(13)) + list->FromDIP(4);
}

int check_list_text_width(wxCheckListBox* list) {
    // wxCheckListBox draws the check box, then the text, each with a small
    // margin, in rows as high as the check box.
    const int box = wxRendererNative::Get().GetCheckBoxSize(list).x;
    return std::max(list->GetClientSize().x - box - list->FromDIP(10), 1);
}

// Windows gives keys to the active window when no control has the focus;
// wxWidgets turns them into the frame's char hook.
void watch_escape_without_focus(wxWindow*, std::function<void()>) {}

namespace {

// The letter after the single "&" of a label, upper-cased; 0 if none.
wxChar mnemonic_of(const wxString& label) {
    for (size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != '&') continue;
        if (label[i + 1] != '&') return wxToupper(label[i + 1]);
        ++i;  // "&&" is a "&" shown
    }
    return 0;
}

// The control a label with the mnemonic `letter` names inside `window`: the
// first control after the label under the same parent that takes the focus
// from the keyboard, as a dialog pairs them.
wxWindow* control_named_by(wxWindow* window, wxChar letter) {
    wxWindow* label = nullptr;
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown()) continue;
        if (label) {
            if (child->IsEnabled() && child->AcceptsFocusFromKeyboard()) return child;
            continue;
        }
        if (dynamic_cast<wxStaticText*>(child) && mnemonic_of(child->GetLabel()) == letter) {
            label = child;
            continue;
        }
        if (wxWindow* found = control_named_by(child, letter)) return found;
    }
    return nullptr;
}

}  // namespace

// Windows' dialog manager finds a label by its mnemonic, but then only tells
// a dialog to move the focus on, and the window is no dialog: Alt+Z did
// nothing. The frame's char hook sees every key first; the buttons'
// mnemonics are left to the dialog manager, which clicks them.
void watch_label_mnemonics(wxWindow* frame) {
    frame->Bind(wxEVT_CHAR_HOOK, [frame](wxKeyEvent& event) {
        event.Skip();
        const int key = event.GetKeyCode();
        if (event.GetModifiers() != wxMOD_ALT || key > 127 || !std::isalnum(key)) return;
        if (wxWindow* control = control_named_by(frame, wxToupper(key))) {
            control->SetFocus();
            event.Skip(false);
        }
    });
}

wxStaticText* make_label(wxWindow* parent, const wxString& text) { return new wxStaticText(parent, wxID_ANY, text); }

namespace {

// A group box that leaves Alt+letter to the content around it. wxWidgets
// hands a key to Windows' dialog manager first for the innermost container
// around the focus, and for a group box the manager looks for the letter
// among the group's own controls only and swallows the key where none has
// it: Alt+D for "Download starten" did nothing while the focus was in the
// link field. Asked for the scrolled content around all groups, it finds
// every mnemonic of the window.
class GroupBox : public wxStaticBox {
public:
    GroupBox(wxWindow* parent, const wxString& caption) : wxStaticBox(parent, wxID_ANY, caption) {}
    bool MSWProcessMessage(WXMSG* message) override {
        if (reinterpret_cast<MSG*>(message)->message == WM_SYSCHAR) return false;
        return wxStaticBox::MSWProcessMessage(message);
    }
};

}  // namespace

wxStaticBox* make_group(wxWindow* parent, const wxString& caption) { return new GroupBox(parent, caption); }

namespace {

// ---- Names ----------------------------------------------------------------

// Gives a control the name (and description) a screen reader speaks and
// leaves everything else to the object Windows makes for the control. Windows
// itself names a control after the text created right before it, but not the
// parts of a picker (a text field and a button inside a container), and not
// where that heuristic is missing (wine).
class NamedAccessible : public wxAccessible {
public:
    explicit NamedAccessible(wxWindow* window) : wxAccessible(window) {}
    wxString name;
    wxString description;

    wxAccStatus GetName(int child, wxString* out) override {
        if (child != wxACC_SELF || name.empty()) return wxACC_NOT_IMPLEMENTED;
        *out = name;
        return wxACC_OK;
    }
    wxAccStatus GetDescription(int child, wxString* out) override {
        if (child != wxACC_SELF || description.empty()) return wxACC_NOT_IMPLEMENTED;
        *out = description;
        return wxACC_OK;
    }
};

NamedAccessible* named(wxWindow* window) {
    if (auto* a = dynamic_cast<NamedAccessible*>(window->GetAccessible())) return a;
    auto* a = new NamedAccessible(window);
    window->SetAccessible(a);  // the window owns it
    return a;
}

// The windows inside `control` that take the focus, each with the text that
// follows the control's name in its own ("Durchsuchen" for a picker's button).
struct FocusWindow {
    wxWindow* window;
    wxString suffix;
};

std::vector<FocusWindow> focus_windows(wxWindow* control) {
    if (auto* picker = dynamic_cast<wxPickerBase*>(control)) {
        std::vector<FocusWindow> parts;
        if (wxTextCtrl* text = picker->GetTextCtrl()) parts.push_back({text, ""});
        if (wxControl* button = picker->GetPickerCtrl()) parts.push_back({button, " " + button->GetLabelText()});
        return parts;
    }
    return {{control, ""}};
}

void set_names(wxWindow* control, const wxString& name) {
    for (const FocusWindow& part : focus_windows(control)) named(part.window)->name = name + part.suffix;
}

}  // namespace

void tie_label(wxStaticText* label, wxWindow* control) { set_names(control, label->GetLabelText()); }

void describe_control(wxWindow* control, const wxString& description) {
    for (const FocusWindow& part : focus_windows(control)) named(part.window)->description = description;
}

void name_control(wxWindow* control, const wxString& name) { set_names(control, name); }

namespace {

// ---- UI Automation ----------------------------------------------------------

// Loaded at run time: mingw-w64 ships no import library for
// uiautomationcore.dll, UiaRaiseNotificationEvent needs Windows 10 1709, and
// wine 8 exports it not at all; a static import would keep the program from
// starting there.
struct UiaCore {
    using RaiseNotificationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple*, int kind, int processing,
                                                    BSTR text, BSTR activity_id);
    using ReturnRawElementProvider = LRESULT(WINAPI*)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*);
    using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
    using ClientsAreListening = BOOL(WINAPI*)();
    using DisconnectProvider = HRESULT(WINAPI*)(IRawElementProviderSimple*);

    RaiseNotificationEvent raise_notification = nullptr;
    ReturnRawElementProvider return_provider = nullptr;
    HostProviderFromHwnd host_provider = nullptr;
    ClientsAreListening clients_listening = nullptr;
    DisconnectProvider disconnect = nullptr;  // Windows 8 and later

    bool usable() const { return raise_notification && return_provider && host_provider && clients_listening; }

    static const UiaCore& get() {
        static const UiaCore core = [] {
            UiaCore c;
            HMODULE dll = ::LoadLibraryW(L"uiautomationcore.dll");  // kept for the program's life
            if (!dll) return c;
            auto load = [dll](auto& fn, const char* name) {
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
                    reinterpret_cast<void*>(::GetProcAddress(dll, name)));
            };
            load(c.raise_notification, "UiaRaiseNotificationEvent");
            load(c.return_provider, "UiaReturnRawElementProvider");
            load(c.host_provider, "UiaHostProviderFromHwnd");
            load(c.clients_listening, "UiaClientsAreListening");
            load(c.disconnect, "UiaDisconnectProvider");
            return c;
        }();
        return core;
    }
};

constexpr LPARAM UIA_ROOT_OBJECT_ID = -25;  // UiaRootObjectId

// The element the notifications come from: a bare provider for a window of
// its own. The status line itself must not get a UIA provider: NVDA would
// then treat it as a UIA window and no longer take its MSAA events.
class NoticeProvider final : public IRawElementProviderSimple {
public:
    explicit NoticeProvider(HWND hwnd) : hwnd_(hwnd) {}
    void detach() { hwnd_ = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_INVALIDARG;
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IRawElementProviderSimple)) {
            *out = static_cast<IRawElementProviderSimple*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ::InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = ::InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* out) override {
        if (!out) return E_INVALIDARG;
        *out = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID, VARIANT* out) override {
        if (!out) return E_INVALIDARG;
        out->vt = VT_EMPTY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override {
        if (!out) return E_INVALIDARG;
        *out = nullptr;
        if (!hwnd_) return ELEMENT_NOT_AVAILABLE;
        return UiaCore::get().host_provider(hwnd_, out);
    }

private:
    static constexpr HRESULT ELEMENT_NOT_AVAILABLE = static_cast<HRESULT>(0x80040201);  // UIA_E_ELEMENTNOTAVAILABLE
    LONG refs_ = 1;
    HWND hwnd_;
};

constexpr wchar_t NOTICE_CLASS[] = L"VintaroDownloaderAnsage";

LRESULT CALLBACK notice_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto* provider = reinterpret_cast<NoticeProvider*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_GETOBJECT:
        if (static_cast<LONG>(lparam) == static_cast<LONG>(UIA_ROOT_OBJECT_ID) && provider)
            return UiaCore::get().return_provider(hwnd, wparam, lparam, provider);
        break;
    case WM_DESTROY:
        if (provider) {
            // No answer to WM_GETOBJECT while the provider goes.
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            if (UiaCore::get().disconnect) UiaCore::get().disconnect(provider);
            provider->detach();
            provider->Release();
        }
        break;
    }
    return ::DefWindowProcW(hwnd, msg, wparam, lparam);
}

// The notice window of a frame: 1x1 (UIA drops notifications of an element
// without size), disabled so that it never takes the focus or a click, shown
// without activation. It goes with the frame.
HWND notice_window(HWND frame) {
    static HWND notice = nullptr;
    if (notice && ::IsWindow(notice) && ::GetParent(notice) == frame) return notice;
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = notice_proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = NOTICE_CLASS;
        return ::RegisterClassW(&wc) != 0;
    }();
    notice = nullptr;
    if (!registered) return nullptr;
    HWND hwnd = ::CreateWindowExW(WS_EX_TRANSPARENT, NOTICE_CLASS, L"", WS_CHILD | WS_DISABLED, 0, 0, 1, 1, frame,
                                  nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return nullptr;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new NoticeProvider(hwnd)));
    ::ShowWindow(hwnd, SW_SHOWNA);
    notice = hwnd;
    return notice;
}

// A BSTR freed on every path.
struct Bstr {
    explicit Bstr(const std::wstring& s) : value(::SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
    ~Bstr() { ::SysFreeString(value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR value;
};

bool uia_notify(HWND frame, const std::wstring& text, const Notification& n) {
    const UiaCore& uia = UiaCore::get();
    // No client, no one to hear it: the live region then reaches MSAA-only
    // readers.
    if (!uia.usable() || !uia.clients_listening()) return false;
    HWND hwnd = notice_window(frame);
    if (!hwnd) return false;
    auto* provider = reinterpret_cast<NoticeProvider*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!provider) return false;
    Bstr display(text), activity(n.activity_id);
    if (!display.value || !activity.value) return false;
    return SUCCEEDED(uia.raise_notification(provider, static_cast<int>(n.kind), static_cast<int>(n.processing),
                                            display.value, activity.value));
}

// ---- JAWS -----------------------------------------------------------------

// JAWS registers this class itself ("FreedomSci.JawsApi"); its interface
// IJawsApi (123DEDB4-2CF6-429C-A2AB-CC809E5516CE) is dual, so it is called
// through IDispatch by name and no vtable of it is declared here.
constexpr CLSID CLSID_JAWS_API = {0xCCE5B1E5, 0xB2ED, 0x45D5, {0xB0, 0x9F, 0x8E, 0xC5, 0x4B, 0x75, 0xAB, 0xF4}};

// FindWindow walks every top-level window, and texts can follow each other
// within microseconds; JAWS starts or ends rarely.
bool jaws_running() {
    static ULONGLONG checked_at = 0;
    static bool running = false;
    const ULONGLONG now = ::GetTickCount64();
    if (checked_at == 0 || now - checked_at >= 1000) {
        running = ::FindWindowW(L"JFWUI2", nullptr) != nullptr;
        checked_at = now;
    }
    return running;
}

bool jaws_say(const std::wstring& text) {
    static IDispatch* api = nullptr;  // UI thread only
    static DISPID say_string = DISPID_UNKNOWN;
    if (!api) {
        if (FAILED(::CoCreateInstance(CLSID_JAWS_API, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                      IID_IDispatch, reinterpret_cast<void**>(&api))))
            return false;
        wchar_t name[] = L"SayString";
        LPOLESTR names[] = {name};
        if (FAILED(api->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &say_string))) {
            api->Release();
            api = nullptr;
            return false;
        }
    }
    Bstr bstr(text);
    if (!bstr.value) return false;
    // SayString(text, flush): arguments in reverse order; no flush, so that
    // a text does not cut off the one before it.
    VARIANTARG args[2];
    ::VariantInit(&args[0]);
    args[0].vt = VT_BOOL;
    args[0].boolVal = VARIANT_FALSE;
    ::VariantInit(&args[1]);
    args[1].vt = VT_BSTR;
    args[1].bstrVal = bstr.value;  // still owned by bstr
    DISPPARAMS params{args, nullptr, 2, 0};
    VARIANT result;
    ::VariantInit(&result);
    HRESULT hr = api->Invoke(say_string, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr,
                             nullptr);
    const bool spoken = SUCCEEDED(hr) && !(result.vt == VT_BOOL && result.boolVal == VARIANT_FALSE);
    ::VariantClear(&result);
    if (FAILED(hr)) {
        // JAWS was restarted or ended: ask for it afresh next time.
        api->Release();
        api = nullptr;
    }
    return spoken;
}

// ---- Live region ----------------------------------------------------------

// LiveSetting_Property_GUID and AccPropServices, which mingw-w64 lacks or does
// not link.
constexpr GUID LIVE_SETTING_PROPERTY = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr CLSID CLSID_ACC_PROP_SERVICES = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID IID_ACC_PROP_SERVICES = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr DWORD LIVE_REGION_CHANGED = 0x8019;  // EVENT_OBJECT_LIVEREGIONCHANGED
constexpr LONG LIVE_SETTING_POLITE = 1;

// Marks the status line as a polite live region (Narrator reads live-region
// events only from such an object). Where Windows cannot (wine), the event
// still reaches NVDA.
void mark_live_region(HWND status) {
    IAccPropServices* services = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ACC_PROP_SERVICES, nullptr, CLSCTX_INPROC_SERVER, IID_ACC_PROP_SERVICES,
                                  reinterpret_cast<void**>(&services))))
        return;
    VARIANT polite;
    ::VariantInit(&polite);
    polite.vt = VT_I4;
    polite.lVal = LIVE_SETTING_POLITE;
    services->SetHwndProp(status, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, LIVE_SETTING_PROPERTY, polite);
    services->Release();
}

// One announcer for the status line of the window now open.
struct StatusVoice {
    HWND status = nullptr;
    HWND frame = nullptr;
    std::unique_ptr<StatusAnnouncer> announcer;
};

StatusVoice& voice_for(wxStaticText* status_line) {
    static StatusVoice voice;
    HWND status = static_cast<HWND>(status_line->GetHWND());
    HWND frame = static_cast<HWND>(wxGetTopLevelParent(status_line)->GetHWND());
    if (voice.status != status || voice.frame != frame || !voice.announcer) {
        voice.status = status;
        voice.frame = frame;
        mark_live_region(status);
        AnnounceCalls calls;
        calls.jaws_running = jaws_running;
        calls.jaws_say = jaws_say;
        calls.uia_notify = [frame](const std::wstring& text, const Notification& n) {
            return uia_notify(frame, text, n);
        };
        calls.live_region_changed = [status] {
            ::NotifyWinEvent(LIVE_REGION_CHANGED, status, OBJID_CLIENT, CHILDID_SELF);
        };
        voice.announcer = std::make_unique<StatusAnnouncer>(std::move(calls));
    }
    return voice;
}

}  // namespace

// A static control without SS_LEFTNOWORDWRAP wraps at its width by itself.
void wrap_label(wxStaticText*) {}

void set_status_line(wxStaticText* status_line, wxStatusBar* bar, const wxString& text) {
    status_line->SetLabelText(text);
    // The native status bar holds the text for the readers' status bar keys
    // (NVDA+End, JAWS Insert+Bild ab); the line inside it covers the bar's
    // own drawing, so the text is seen once. Readers do not speak a status
    // bar's change unasked.
    if (bar) bar->SetStatusText(text);
}

void announce_status(wxStaticText* status_line, const wxString& text, Speech speech) {
    // The text is in the line before any reader is told: the live region
    // makes a reader read the line itself.
    voice_for(status_line).announcer->announce(speech, text.ToStdWstring());
}

// Windows needs less than StatusPacing's defaults: its readers have no flood
// limit like Orca's, and the live-region fallback reads the line itself when
// told, so the line must hold each text at once. Unspoken percentages are
// still taken at most four times a second.
StatusPacing status_pacing() { return {0, 250}; }

// wxMSW makes its status bar four of its borders higher than asked, so that
// what it holds fits inside.
int status_bar_added_height(wxStatusBar* bar) { return 4 * bar->GetBorderY(); }

bool play_sound_natively(const std::string&) { return false; }

// The pickers of wxMSW are made of wxWidgets' own text field and button, so
// wxWidgets sees every focus change itself.
void watch_native_focus(wxWindow*, std::function<void(const wxRect&)>) {}

}  // namespace vt
