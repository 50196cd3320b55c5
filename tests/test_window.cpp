// The real window under a display: layout for screen readers, restoring and
// saving the five choices, the selection buttons, the missing engine, and
// closing while background work still queues calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <wx/clipbrd.h>
#include <wx/display.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/stockitem.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif
#ifndef _WIN32
#include <unistd.h>
#endif

#include "jobs/texts/german.h"
#include "app/app.h"
#include "engine/ytdlp/locate.h"
#include "jobs/texts/analysis_texts.h"
#include "jobs/texts/engine_update_texts.h"
#include "jobs/engine_setup/engine_update.h"
#include "jobs/engine_setup/engine_age.h"
#include "jobs/texts/engine_texts.h"
#include "jobs/texts/run_texts.h"
#include "jobs/archive.h"
#include "ui/layout.h"
#include "jobs/cookie_file.h"
#include "jobs/program_paths.h"
#include "jobs/texts/delivery_texts.h"
#include "base/utf8.h"
#include "settings/ini.h"
#include "jobs/texts/engine_fetch_texts.h"
#include "jobs/texts/failures.h"
#include "jobs/engine_setup/engine_fetch.h"
#include "jobs/keys.h"
#include "tests/fixtures/fake_engine.h"
#include "tests/gui_support.h"
#include "ui/platform.h"
#include "ui/sound.h"
#ifdef _WIN32
#include "base/windows_api.h"
#endif

namespace vt::test {
namespace {

namespace fs = std::filesystem;

// The character after the single "&" of a label, upper-cased; 0 if none.
char mnemonic_of(const wxString& label) {
    std::string s = utf8(label);
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == '&' && s[i + 1] != '&') return static_cast<char>(std::toupper(static_cast<unsigned char>(s[i + 1])));
    return 0;
}

// The settings file's text as this platform writes it.
std::string with_platform_eol(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += platform_eol();
        else out.push_back(c);
    }
    return out;
}

wxWindow* previous_sibling(wxWindow* w) {
    const wxWindowList& kids = w->GetParent()->GetChildren();
    wxWindow* prev = nullptr;
    for (wxWindow* k : kids) {
        if (k == w) return prev;
        prev = k;
    }
    return nullptr;
}

TEST(WindowLayout, ControlsLabelsNamesAndMnemonics) {
    TempRoot root;
    FrameUnderTest t;
    MainFrame* f = t.frame;
    EXPECT_EQ(utf8(f->GetTitle()), "Vintaro-Downloader");
    EXPECT_EQ(t.status(), "Bereit.");

    struct Labelled { wxWindow* control; const char* label; const char* name; };
    const Labelled labelled[] = {
        {f->url_ctrl, "&Link (Facebook, Twitter/X, Vimeo):", "Link-Eingabefeld"},
        {f->quality_choice, "&Qualität:", "Qualitätsauswahl"},
        {f->format_choice, "&Format:", "Formatauswahl"},
        {f->output_picker, "&Zielordner:", "Zielordner-Auswahl"},
        {f->browser_choice, "Cookies aus &Browser übernehmen (für private/eingeloggte Inhalte):", "Browser-Cookie-Auswahl"},
        {f->cookie_picker, "&Cookie-Datei (Fallback, falls Browser-Import nicht funktioniert):", "Cookie-Datei-Auswahl"},
    };
    std::set<char> mnemonics;
    for (const auto& l : labelled) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(utf8(l.control->GetName()), l.name);
        // Screen readers pair a control with the label created right before
        // it under the same parent.
        auto* label = dynamic_cast<wxStaticText*>(previous_sibling(l.control));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(utf8(label->GetLabel()), l.label);
        EXPECT_TRUE(mnemonics.insert(mnemonic_of(label->GetLabel())).second);
        EXPECT_NE(dynamic_cast<wxStaticBox*>(l.control->GetParent()), nullptr) << "created inside its group";
    }
    EXPECT_EQ(utf8(f->video_list->GetName()), "Videoliste, Auswahl mit Leertaste");
    const std::pair<wxButton*, const char*> buttons[] = {
        {f->weiter_btn, "&Weiter"}, {f->select_all_btn, "&Alle auswählen"},
        {f->select_none_btn, "&Keine auswählen"}, {f->download_btn, "&Download starten"},
        {f->update_btn, "&Modul aktualisieren"}};
    for (const auto& [b, label] : buttons) {
        EXPECT_EQ(utf8(b->GetLabel()), label);
        EXPECT_TRUE(mnemonics.insert(mnemonic_of(b->GetLabel())).second) << label;
    }
    EXPECT_EQ(mnemonics.size(), 11u);
    EXPECT_EQ(std::string(mnemonics.begin(), mnemonics.end()), "ABCDFKLMQWZ");

    std::vector<std::string> groups;
    for (wxWindow* k : f->url_ctrl->GetParent()->GetParent()->GetChildren())
        if (auto* box = dynamic_cast<wxStaticBox*>(k)) groups.push_back(utf8(box->GetLabel()));
    EXPECT_EQ(groups, (std::vector<std::string>{"Video- oder Profil-Link", "Gefundene Videos", "Optionen"}));

    EXPECT_TRUE(f->weiter_btn->IsEnabled());
    EXPECT_FALSE(f->download_btn->IsEnabled());
    EXPECT_EQ(f->gauge->GetRange(), 100);
    EXPECT_EQ(f->gauge->GetValue(), 0);
    EXPECT_EQ(f->quality_choice->GetCount(), 5u);
    EXPECT_EQ(f->browser_choice->GetCount(), 7u);
    EXPECT_EQ(utf8(f->output_picker->GetPath()), u8string_of(root.paths().DEFAULT_DOWNLOAD_DIR));
}

// The static texts below the options group whose text begins "Hinweis:".
std::vector<wxStaticText*> hints_of(MainFrame* f) {
    std::vector<wxStaticText*> hints;
    for (wxWindow* k : f->quality_choice->GetParent()->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(k); text && utf8(text->GetLabel()).rfind("Hinweis:", 0) == 0)
            hints.push_back(text);
    return hints;
}

const std::vector<std::string> HINT_TEXTS = {
    "Hinweis: Der gewählte Browser sollte beim Download geschlossen sein, sonst kann die Cookie-Datenbank "
    "gesperrt sein. Wird hier ein Browser gewählt, hat das Vorrang vor der Cookie-Datei unten.",
    "Hinweis: Cookies mit einer Browser-Erweiterung (z. B. \"Get cookies.txt\") im Netscape-Format "
    "exportieren. Nur nötig, wenn ein Video ohne Login nicht abrufbar ist."};

// The hint that matters for the browser's choice is shown, whole inside its
// group and the window at the window's present size: its text needs no more
// room than it has, and no word of it is lost. The other is hidden.
void expect_hints_readable(MainFrame* f) {
    const std::vector<wxStaticText*> hints = hints_of(f);
    ASSERT_EQ(hints.size(), HINT_TEXTS.size());
    const bool browser = f->browser_choice->GetSelection() > 0;
    EXPECT_EQ(hints[0]->IsShown(), browser);
    EXPECT_EQ(hints[1]->IsShown(), !browser);
    const wxRect window(f->ClientToScreen(wxPoint(0, 0)), f->GetClientSize());
    const wxRect group = f->quality_choice->GetParent()->GetScreenRect();
    for (std::size_t i = 0; i < hints.size(); ++i) {
        SCOPED_TRACE(HINT_TEXTS[i].substr(0, 40));
        wxString shown = hints[i]->GetLabel();
        shown.Replace("\n", " ");
        EXPECT_EQ(utf8(shown), HINT_TEXTS[i]);
        if (!hints[i]->IsShown()) continue;
        const wxSize needs = hints[i]->GetBestSize();
        const wxSize has = hints[i]->GetSize();
        EXPECT_LE(needs.x, has.x);
        EXPECT_LE(needs.y, has.y);
        const wxRect r = hints[i]->GetScreenRect();
        EXPECT_TRUE(group.Contains(r)) << "hint " << r.x << "," << r.y << " " << r.width << "x" << r.height
                                       << " in group " << group.width << "x" << group.height;
        EXPECT_TRUE(window.Contains(r)) << "window " << window.width << "x" << window.height;
    }
}

void choose_browser(MainFrame* f, int index) {
    f->browser_choice->SetSelection(index);
    wxCommandEvent chosen(wxEVT_CHOICE, f->browser_choice->GetId());
    chosen.SetEventObject(f->browser_choice);
    f->browser_choice->GetEventHandler()->ProcessEvent(chosen);
    pump(std::chrono::milliseconds(200));
}

void resize_to(MainFrame* f, wxSize size) {
    f->SetSize(size);
    ASSERT_TRUE(wait_until([&] { return f->GetSize() == size; }, std::chrono::seconds(5)))
        << "wanted " << size.x << "x" << size.y << ", now " << f->GetSize().x << "x" << f->GetSize().y;
    pump(std::chrono::milliseconds(200));
}

// The window opens as wide as is well read and as high as the room on the
// screen (here no window manager: the screen less room for a taskbar), the
// list beside the options; the hint that matters is wrapped to the options'
// width, and a window made taller or wider gives the gain to the list.
TEST(WindowLayout, ListAndHintsShowInFull) {
    TempRoot root;
    FrameUnderTest t;
    MainFrame* f = t.frame;
    std::vector<wxString> rows;
    for (int i = 1; i <= 40; ++i) rows.push_back(wxString::Format("Video %d", i));
    f->video_list->Append(wxArrayString(rows.size(), rows.data()));
    pump(std::chrono::milliseconds(200));

    const wxSize opened = f->GetSize();
    const wxRect screen = wxDisplay(0u).GetGeometry();
    EXPECT_EQ(f->GetClientSize().x, reading_width(f));
    EXPECT_EQ(opened.y, screen.height - TASKBAR_RESERVE);
    // Beside the options: the list's top in line with theirs.
    EXPECT_EQ(f->video_list->GetParent()->GetPosition().y, f->quality_choice->GetParent()->GetPosition().y);
    EXPECT_GE(f->video_list->GetCountPerPage(), 12);
    expect_hints_readable(f);
    choose_browser(f, 1);
    expect_hints_readable(f);
    choose_browser(f, 0);
    expect_hints_readable(f);

    const wxSize smaller = opened - wxSize(200, 150);
    resize_to(f, smaller);
    const wxSize list = f->video_list->GetSize();
    expect_hints_readable(f);
    resize_to(f, opened);
    // All the width; all the height, and the line the status text needed
    // more at the smaller width.
    EXPECT_EQ(f->video_list->GetSize().x, list.x + 200);
    EXPECT_GE(f->video_list->GetSize().y, list.y + 150);
    expect_hints_readable(f);
}

TEST(WindowSettings, RestoresChoicesFromTheFile) {
    struct Case {
        const char* file;
        const char* quality;
        const char* format;
        const char* browser;
        const char* output_dir;
        const char* cookie_file;
    };
    const Case cases[] = {
        // Labels are found without regard to case.
        {"[settings]\nquality = 720P\nformat = MP3 (NUR AUDIO)\ncookie_browser = firefox\n", "720p",
         "mp3 (nur Audio)", "Firefox", nullptr, ""},
        // An unknown label selects entry 0; pickers show what is stored.
        {"[settings]\nquality = 4K\nformat = avi\ncookie_browser = Netscape\noutput_dir = \ncookie_file = /nicht/da.txt\n",
         "Beste verfügbare Qualität", "mp4 (Video)", "Keine (manuell/kein Login)", "", "/nicht/da.txt"},
        {"[settings]\noutput_dir = /tmp/50% mehr\n", "Beste verfügbare Qualität", "mp4 (Video)",
         "Keine (manuell/kein Login)", "/tmp/50% mehr", ""},
        // Paths written in Windows-1252 by an editor on Windows.
        {"[settings]\noutput_dir = /tmp/Gr\xF6\xDF" "e\ncookie_file = /tmp/K\xFC" "chlein.txt\n",
         "Beste verfügbare Qualität", "mp4 (Video)", "Keine (manuell/kein Login)", "/tmp/Größe", "/tmp/Küchlein.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempRoot root;
        root.write_config(c.file);
        FrameUnderTest t;
        EXPECT_EQ(utf8(t.frame->quality_choice->GetStringSelection()), c.quality);
        EXPECT_EQ(utf8(t.frame->format_choice->GetStringSelection()), c.format);
        EXPECT_EQ(utf8(t.frame->browser_choice->GetStringSelection()), c.browser);
        std::string expected_dir = c.output_dir ? c.output_dir : u8string_of(root.paths().DEFAULT_DOWNLOAD_DIR);
        EXPECT_EQ(utf8(t.frame->output_picker->GetPath()), expected_dir);
        EXPECT_EQ(utf8(t.frame->cookie_picker->GetPath()), c.cookie_file);
    }
}

TEST(WindowSettings, CloseWritesTheChoices) {
    {
        TempRoot root;
        FrameUnderTest t;
        t.close();
        EXPECT_EQ(root.read_config(),
                  with_platform_eol("[settings]\noutput_dir = " + u8string_of(root.paths().DEFAULT_DOWNLOAD_DIR) +
                                    "\nquality = Beste verfügbare Qualität\nformat = mp4 (Video)\ncookie_file = \n"
                                    "cookie_browser = Keine (manuell/kein Login)\n\n"));
    }
    {
        TempRoot root;
        root.write_config("[settings]\nQuality: 480p\nextra = bleibt\n[andere]\nx = 1\n");
        FrameUnderTest t;
        t.frame->quality_choice->SetSelection(2);
        t.frame->format_choice->SetSelection(1);
        t.frame->browser_choice->SetSelection(3);
        t.frame->output_picker->SetPath("");
        t.frame->cookie_picker->SetPath("/home/u/cookies.txt");
        t.close();
        EXPECT_EQ(root.read_config(),
                  with_platform_eol("[settings]\noutput_dir = \nquality = 720p\nformat = mp3 (nur Audio)\n"
                                    "cookie_file = /home/u/cookies.txt\ncookie_browser = Edge\nextra = bleibt\n\n"
                                    "[andere]\nx = 1\n\n"));
        // The next start shows the empty target folder as an empty picker.
        FrameUnderTest again;
        EXPECT_EQ(utf8(again.frame->output_picker->GetPath()), "");
        EXPECT_EQ(utf8(again.frame->quality_choice->GetStringSelection()), "720p");
    }
}

TEST(WindowSelection, ButtonsCheckAndUncheckAlsoOnAnEmptyList) {
    TempRoot root;
    FrameUnderTest t;
    t.click(t.frame->select_all_btn);
    ASSERT_TRUE(wait_until([&] { return t.status() == "Alle Videos ausgewaehlt."; }));
    t.click(t.frame->select_none_btn);
    ASSERT_TRUE(wait_until([&] { return t.status() == "Auswahl aufgehoben."; }));

    t.frame->video_list->Append(wxArrayString(3, std::vector<wxString>{"a", "b", "c"}.data()));
    t.frame->video_list->Check(1);
    t.click(t.frame->select_all_btn);
    for (unsigned i = 0; i < 3; ++i) EXPECT_TRUE(t.frame->video_list->IsChecked(i));
    t.click(t.frame->select_none_btn);
    for (unsigned i = 0; i < 3; ++i) EXPECT_FALSE(t.frame->video_list->IsChecked(i));
}

TEST(WindowStatus, TextsAppearOnlyFromTheEventLoopInCallOrder) {
    TempRoot root;
    FrameUnderTest t;
    t.frame->set_status(message_text(german("eins")));
    t.frame->set_status(message_text(german("zwei & drei")));
    EXPECT_EQ(t.status(), "Bereit.") << "set_status never changes the label directly";
    ASSERT_TRUE(wait_until([&] { return t.statuses.size() == 2; }));
    EXPECT_EQ(t.statuses, (std::vector<std::string>{"eins", "zwei & drei"}));
    EXPECT_EQ(t.status(), "zwei & drei") << "an ampersand in a text is not a mnemonic";
}

// The status line lives in the window's status bar, where the screen
// readers' status bar keys find it, and shows a long text whole: wrapped at
// the window's width, never cut with "…", the area as high as the text
// needs; only a text that would take more than half the window scrolls
// within the line's area.
TEST(WindowStatus, ALongTextIsShownWholeInTheStatusBar) {
    TempRoot root;
    FrameUnderTest t;
    MainFrame* f = t.frame;
    ASSERT_EQ(f->GetStatusBar(), f->status_bar);
    ASSERT_TRUE(f->status_bar->IsDescendant(f->status_label));
    auto* area = dynamic_cast<wxScrolledWindow*>(f->status_label->GetParent());
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(area->AcceptsFocusFromKeyboard()) << "the line is no stop of Tab";
    const int line_height = f->status_label->GetCharHeight();

    auto words = [](std::size_t chars) {
        std::string text = "Fehler bei 'Ein Titel':";
        for (int i = 1; text.size() < chars; ++i) text += " Wort" + std::to_string(i);
        return text + ".";
    };
    const std::string long_text = words(300);
    f->set_status(message_text(german(long_text)));
    ASSERT_TRUE(wait_until([&] { return t.status() == long_text; })) << t.status();
    // The bar grows once the window has laid itself out again.
    wait_until([&] { return area->GetClientSize().y >= f->status_label->GetSize().y; }, std::chrono::seconds(5));
    pump();
    const wxRect shown = f->status_label->GetRect();
    const int width = area->GetClientSize().x;
    EXPECT_GE(shown.height, 2 * line_height) << "wrapped into more than one line";
    EXPECT_LE(shown.width, width) << "no wider than the line's area";
    // Every line the text needs at this width is there, and in view.
    const int text_width = f->status_label->GetTextExtent(wxString::FromUTF8(long_text)).x;
    EXPECT_GE(shown.height, (text_width / width + 1) * line_height);
    EXPECT_GE(area->GetVirtualSize().y, shown.height);
    EXPECT_GE(area->GetClientSize().y, shown.height) << "every line in view";
#ifdef _WIN32
    EXPECT_EQ(utf8(f->status_bar->GetStatusText()), long_text) << "the native bar holds the text for the readers";
#else
    EXPECT_EQ(utf8(f->status_bar->GetStatusText()), "") << "the bar draws no second copy";
#endif

    // Longer than half the window: it scrolls, from its first line on, and
    // the content keeps the other half.
    const std::string longer = words(6000);
    f->set_status(message_text(german(longer)));
    ASSERT_TRUE(wait_until([&] { return t.status() == longer; }));
    pump();
    EXPECT_GT(f->status_label->GetSize().y, area->GetClientSize().y);
    EXPECT_GE(area->GetVirtualSize().y, f->status_label->GetSize().y) << "reachable by scrolling";
    EXPECT_EQ(area->GetViewStart().y, 0);
    EXPECT_LE(f->status_bar->GetSize().y, f->GetSize().y / 2);
}

// A gettext catalog (.mo) with the given translations, UTF-8.
void write_catalog(const fs::path& file, std::map<std::string, std::string> texts) {
    texts[""] = "Content-Type: text/plain; charset=UTF-8\n";
    const auto n = static_cast<std::uint32_t>(texts.size());
    std::vector<std::uint32_t> head = {0x950412de, 0, n, 28, 28 + 8 * n, 0, 28 + 16 * n};
    std::string strings;
    std::vector<std::uint32_t> originals, translations;
    const std::uint32_t base = 28 + 16 * n;
    for (const auto& [from, to] : texts) {
        originals.insert(originals.end(), {static_cast<std::uint32_t>(from.size()),
                                           base + static_cast<std::uint32_t>(strings.size())});
        strings += from + '\0';
    }
    for (const auto& [from, to] : texts) {
        translations.insert(translations.end(), {static_cast<std::uint32_t>(to.size()),
                                                 base + static_cast<std::uint32_t>(strings.size())});
        strings += to + '\0';
    }
    std::ofstream out(file, std::ios::binary);
    for (const auto* words : {&head, &originals, &translations})
        out.write(reinterpret_cast<const char*>(words->data()), static_cast<std::streamsize>(words->size() * 4));
    out << strings;
}

// wxWidgets' own texts are German whatever the machine's locale (this one
// has no German locale at all): a catalog in the program's folder, as the
// Windows package ships it, comes first; on Linux the system's catalog
// (Debian's wx3.2-i18n) is used without one.
TEST(WindowToolkitTexts, GermanFromWxWidgetsCatalog) {
#ifdef __linux__
    EXPECT_EQ(utf8(wxGetTranslation("Cancel")), "Abbrechen");
    EXPECT_EQ(utf8(wxGetTranslation("Browse")), "Durchsuchen");
    EXPECT_EQ(utf8(wxGetStockLabel(wxID_CANCEL)), "Ab&brechen");  // wx's own buttons use it
#endif
    const fs::path base_dir = program_catalog_dir();
    fs::create_directories(base_dir / "de");
    write_catalog(base_dir / "de" / "wxstd-3.2.mo", {{"Cancel", "Abbrechen (beiliegend)"}});
    use_german_toolkit_texts(base_dir);
    EXPECT_EQ(utf8(wxGetTranslation("Cancel")), "Abbrechen (beiliegend)");
    EXPECT_EQ(utf8(wxGetStockLabel(wxID_CANCEL, wxSTOCK_NOFLAGS)), "Abbrechen (beiliegend)");

    fs::remove_all(base_dir);
    use_german_toolkit_texts(base_dir);
#ifdef __linux__
    EXPECT_EQ(utf8(wxGetTranslation("Cancel")), "Abbrechen");
#endif
}

// The engine is looked for again at every "Weiter": one put beside the
// program while the window is open works without a restart.
TEST(WindowEngine, MissingEngineIsReportedAndFoundWhenItArrives) {
    TempRoot root(/*with_engine=*/false);
    FrameContext context = root.context;
    use_search_path(context, "");  // not the yt-dlp of this machine's PATH
    context.engine.env["VT_FAKE_MODE"] = "no-newline-list";  // for the one put beside the program
    FrameUnderTest t(context);
    EXPECT_TRUE(t.frame->weiter_btn->IsEnabled());
    EXPECT_EQ(t.status(), "Bereit.") << "replaced only once the event loop runs";
    ASSERT_TRUE(wait_until([&] { return t.status() == engine_missing_text().str(); }));
    EXPECT_EQ(t.status().rfind("Fehler: Das Modul yt-dlp ist nicht installiert. ", 0), 0u);

    t.frame->url_ctrl->SetValue("http://127.0.0.1:9/liste");
    t.statuses.clear();
    t.click(t.frame->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return t.statuses == std::vector<std::string>{engine_missing_text().str()}; }));
    EXPECT_TRUE(t.frame->weiter_btn->IsEnabled());

#ifndef _WIN32  // Windows: tests/windows/test_window_win.cpp, with yt-dlp.exe
    const fs::path beside = root.paths().BASE_DIR / "yt-dlp";
    fs::copy_file(fake_engine_exe(), beside);
    fs::permissions(beside, fs::perms::owner_all);
    t.click(t.frame->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); })) << t.status();
    EXPECT_EQ(t.frame->video_list->GetCount(), 3u) << "the list of the engine beside the program";
#endif
}

TEST(WindowAnalysis, EmptyLinkAsksForOne) {
    TempRoot root;
    FrameUnderTest t;
    t.frame->url_ctrl->SetValue("   ");
    t.click(t.frame->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return t.status() == no_link_text().str(); }));
    EXPECT_EQ(t.status(), "Bitte zuerst einen Link eintragen. Mit Alt+L in das Linkfeld wechseln.");
    EXPECT_TRUE(t.frame->weiter_btn->IsEnabled());
}

TEST(WindowDownload, ChecksBeforeTheRunStarts) {
    TempRoot root;
    FrameUnderTest t;
    t.click(t.frame->select_all_btn);
    // The button is disabled without a list: its event, as it would send it.
    const auto press_download = [&t] {
        wxCommandEvent ev(wxEVT_BUTTON, t.frame->download_btn->GetId());
        ev.SetEventObject(t.frame->download_btn);
        t.frame->download_btn->ProcessWindowEvent(ev);
    };
    press_download();
    ASSERT_TRUE(wait_until([&] {
        return t.status() == "Bitte mindestens ein Video auswaehlen. In der Liste mit Alt+A alle oder mit der "
                             "Leertaste einzelne Videos auswählen.";
    }));

    t.frame->video_list->Append("x");
    t.frame->video_list->Check(0);
    t.frame->output_picker->SetPath("");
    press_download();
    ASSERT_TRUE(wait_until([&] {
        return t.status() == "Bitte einen Zielordner auswaehlen. Mit Alt+Z den Zielordner wählen.";
    }));

    // A target folder that cannot be created: a file is in the way.
    fs::path blocker = root.root / "datei";
    std::ofstream(blocker) << "x";
    t.frame->output_picker->SetPath(wx_path(blocker / "unter"));
    press_download();
    ASSERT_TRUE(wait_until([&] { return t.status().rfind("Der Zielordner '", 0) == 0; }));
    EXPECT_EQ(t.status(), "Der Zielordner '" + u8string_of(blocker / "unter") +
                              "' konnte nicht angelegt werden. Ein Teil des Pfades ist eine Datei, kein Ordner. Bitte "
                              "mit Alt+Z einen anderen Zielordner wählen.");
    EXPECT_TRUE(t.frame->weiter_btn->IsEnabled()) << "the run did not start";

    // A cookie file of another kind is named before the engine starts.
    const fs::path cookies = root.root / "cookies.txt";
    std::ofstream(cookies, std::ios::binary) << "\xCB\x9B\xFF\xFE kein Text";
    t.frame->cookie_picker->SetPath(wx_path(cookies));
    t.frame->output_picker->SetPath(wx_path(root.root / "ziel"));
    t.statuses.clear();
    press_download();
    ASSERT_TRUE(wait_until([&] { return !t.statuses.empty(); }));
    pump();
    EXPECT_EQ(t.statuses, std::vector<std::string>{std::string("Fehler: ") + cookie_file_not_netscape_text()});
    t.statuses.clear();
    t.frame->url_ctrl->SetValue("http://127.0.0.1:9/liste");
    t.click(t.frame->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return !t.statuses.empty(); }));
    pump();
    EXPECT_EQ(t.statuses, std::vector<std::string>{std::string("Fehler: ") + cookie_file_not_netscape_text()})
        << "the same sentence as before a download";
    EXPECT_TRUE(t.frame->weiter_btn->IsEnabled()) << "no analysis started";
    // With a browser chosen the file is not used, so not checked.
    t.frame->browser_choice->SetSelection(2);
    t.statuses.clear();
    t.click(t.frame->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->weiter_btn->IsEnabled(); }, std::chrono::seconds(60)));
    pump();
    ASSERT_FALSE(t.statuses.empty());
    EXPECT_EQ(t.statuses.front(), "Analysiere Link, bitte warten...");
}

// The dialogs behind the pickers carry German titles: wxWidgets' own prompts
// are not in its German catalog. On GTK the pickers are GTK's own buttons,
// which know their dialog's title.
TEST(WindowPickers, DialogTitlesAreGerman) {
    TempRoot root;
    FrameUnderTest t;
#ifdef __WXGTK__
    auto title_of = [](wxPickerBase* picker) {
        auto* button = GTK_FILE_CHOOSER_BUTTON(picker->GetPickerCtrl()->GetHandle());
        return std::string(gtk_file_chooser_button_get_title(button));
    };
    EXPECT_EQ(title_of(t.frame->output_picker), "Zielordner wählen");
    EXPECT_EQ(title_of(t.frame->cookie_picker), "Cookie-Datei wählen");
#else
    GTEST_SKIP() << "the generic pickers make their dialogs only when clicked";
#endif
}

// A cookie browser chosen with the arrow keys, as a user chooses it: on
// Windows a Chromium browser says at once, as an important text, that its
// cookies mostly cannot be read there and what works instead; Firefox and
// "none" say nothing. On Linux every browser's cookies are readable: no
// browser says anything.
TEST(WindowCookies, AChromiumBrowserOnWindowsSaysWhatWorksInstead) {
    TempRoot root;
    FrameUnderTest t;
    MainFrame* f = t.frame;
    const std::string chromium = browser_choice_text("Chrome", /*windows=*/true).str();
    ASSERT_EQ(chromium.rfind("Unter Windows geben Chrome, Edge, Brave, Opera und Vivaldi ihre Cookies", 0), 0u);
    ASSERT_TRUE(wait_until([&] { return f->IsShownOnScreen(); }, std::chrono::seconds(10)));
    f->Raise();
    f->browser_choice->SetFocus();
    ASSERT_TRUE(wait_until([&] { return wxWindow::FindFocus() == f->browser_choice; }, std::chrono::seconds(5)));
    // The start's own text comes once the engine has answered "--version"
    // (the newest release's zip takes about 0.4 s): the note on its age,
    // where it is old.
    if (const auto release = engine_release_date(ask_engine_version(TempRoot::current().context.engine))) {
        const wxDateTime today = wxDateTime::Today();
        const CivilDate now{today.GetYear(), static_cast<unsigned>(today.GetMonth()) + 1,
                            static_cast<unsigned>(today.GetDay())};
        if (engine_outdated(*release, now)) {
            ASSERT_TRUE(wait_until([&] { return !t.statuses.empty() && t.statuses.back() == engine_age_note(*release).str(); },
                                   std::chrono::seconds(20)))
                << ::testing::PrintToString(t.statuses);
        }
    }
    wxUIActionSimulator keys;
    struct Step {
        int key;
        const char* chosen;
        bool told_on_windows;
    };
    const Step steps[] = {
        {WXK_DOWN, "Chrome", true},
        {WXK_DOWN, "Firefox", false},
        {WXK_DOWN, "Edge", true},
        {WXK_HOME, "Keine (manuell/kein Login)", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.chosen);
        t.statuses.clear();
        t.given.clear();
        keys.Char(step.key);
        ASSERT_TRUE(wait_until([&] { return utf8(f->browser_choice->GetStringSelection()) == step.chosen; },
                               std::chrono::seconds(5)))
            << utf8(f->browser_choice->GetStringSelection());
        pump(std::chrono::milliseconds(200));
        if (kOnWindows && step.told_on_windows) {
            EXPECT_EQ(t.statuses, std::vector<std::string>{chromium});
            ASSERT_EQ(t.given.size(), 1u);
            EXPECT_EQ(t.given.back().kind, StatusKind::important);
            EXPECT_EQ(t.status(), chromium) << "in the status line at once";
        } else {
            EXPECT_EQ(t.statuses, std::vector<std::string>{});
        }
    }
}

// A settings file saved by Notepad as "Unicode" is read and written back as
// UTF-8; one that cannot be read is kept as "VT-Config.ini.bak".
TEST(WindowSettings, Utf16IsReadAndAnUnreadableFileIsKept) {
    auto utf16 = [](const std::u16string& text, bool big_endian) {
        std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t u : text) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            out += big_endian ? std::string{hi, lo} : std::string{lo, hi};
        }
        return out;
    };
    for (bool big_endian : {false, true}) {
        SCOPED_TRACE(big_endian ? "BE" : "LE");
        TempRoot root;
        root.write_config(utf16(u"[settings]\r\nquality = 720p\r\ncookie_browser = Firefox\r\n", big_endian));
        FrameUnderTest t;
        EXPECT_EQ(utf8(t.frame->quality_choice->GetStringSelection()), "720p");
        EXPECT_EQ(utf8(t.frame->browser_choice->GetStringSelection()), "Firefox");
        t.close();
        const std::string saved = root.read_config();
        EXPECT_EQ(saved.rfind("[settings]", 0), 0u) << "UTF-8 now";
        EXPECT_NE(saved.find("quality = 720p"), std::string::npos);
        EXPECT_FALSE(fs::exists(root.paths().CONFIG_FILE.string() + ".bak"));
    }
    TempRoot root;
    const std::string garbage = std::string("\0\1\2", 3) + " quality = 720p";
    root.write_config(garbage);
    FrameUnderTest t;
    EXPECT_EQ(t.frame->quality_choice->GetSelection(), 0);
    t.frame->quality_choice->SetSelection(3);
    t.close();
    std::ifstream in(root.paths().CONFIG_FILE.string() + ".bak", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), garbage);
    EXPECT_NE(root.read_config().find("quality = 480p"), std::string::npos);
}

}  // namespace
}  // namespace vt::test

namespace vt::test {
namespace {

// The highest resident memory of this process so far (Linux), else 0. Not
// under AddressSanitizer, whose allocator keeps freed blocks in quarantine on
// purpose; the bench measures the real figure.
long peak_memory_kb() {
#if defined(__SANITIZE_ADDRESS__)
    return 0;
#endif
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The newest TempRoot's context with the stand-in engine and `env` for its
// children. The stand-in reads its mode at each start from a file
// (set_fake_mode), so that a test can change it between the jobs of one
// window.
FrameContext fake_engine_context(std::map<std::string, std::string> env = {}) {
    FrameContext c = TempRoot::current().context;
    c.engine.exe = fake_engine_exe();
    c.engine.env = std::move(env);
    c.engine.env["VT_FAKE_MODE_FILE"] = u8string_of(TempRoot::current().root / "fake-mode");
    return c;
}

void set_fake_mode(const char* mode) { std::ofstream(TempRoot::current().root / "fake-mode") << mode; }

// Presses "Weiter" on a dummy link with the stand-in engine in `mode`.
void start_analysis(FrameUnderTest& t, const char* mode) {
    set_fake_mode(mode);
    t.frame->url_ctrl->SetValue("http://127.0.0.1:9/x");
    t.click(t.frame->weiter_btn);
}

// Escape as the window gets it from the keyboard, wherever the focus is.
void press_escape(FrameUnderTest& t) {
    wxKeyEvent ev(wxEVT_CHAR_HOOK);
    ev.m_keyCode = WXK_ESCAPE;
    ev.SetEventObject(t.frame->video_list);
    t.frame->ProcessWindowEvent(ev);
}

// Every key of the table (the one the texts name, "Bitte mit Alt+Z ...")
// reaches its control: a button carries the key's label itself, any other
// control has it in the text right before it, and the letter after its "&"
// is the one the texts name.
TEST(WindowKeys, EachKeyIsTheMnemonicOfItsControl) {
    TempRoot root;
    FrameUnderTest t;
    MainFrame* f = t.frame;
    const std::map<Key, wxWindow*> control_of = {
        {Key::Link, f->url_ctrl},           {Key::Weiter, f->weiter_btn},         {Key::SelectAll, f->select_all_btn},
        {Key::SelectNone, f->select_none_btn}, {Key::Quality, f->quality_choice}, {Key::Format, f->format_choice},
        {Key::TargetFolder, f->output_picker}, {Key::Browser, f->browser_choice}, {Key::CookieFile, f->cookie_picker},
        {Key::Download, f->download_btn},   {Key::Update, f->update_btn}};
    for (Key key : ALL_KEYS) {
        SCOPED_TRACE(alt_key(key));
        ASSERT_EQ(control_of.count(key), 1u) << "a key without a control";
        wxWindow* control = control_of.at(key);
        wxString label;
        if (auto* button = dynamic_cast<wxButton*>(control)) {
            label = button->GetLabel();
        } else {
            auto* text = dynamic_cast<wxStaticText*>(previous_sibling(control));
            ASSERT_NE(text, nullptr) << utf8(control->GetName());
            label = text->GetLabel();
        }
        EXPECT_EQ(utf8(label), key_label(key));
        EXPECT_EQ(mnemonic_of(label), key_letter(key));
    }
}

TEST(WindowKeys, EnterAnalysesAndEscapeEndsTheRunningJob) {
    TempRoot root;
    // The engine's processes carry a mark of this test in their environment.
    const std::string marker = "vt-escape-" + root.root.filename().string();
    FrameUnderTest t(fake_engine_context({{"VT_HANG_MARKER", marker}}));
    // Enter in the link field is "Weiter".
    set_fake_mode("second-hangs");
    t.frame->url_ctrl->SetValue("http://127.0.0.1:9/liste");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, t.frame->url_ctrl->GetId());
    enter.SetEventObject(t.frame->url_ctrl);
    t.frame->url_ctrl->ProcessWindowEvent(enter);
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); })) << t.status();
    EXPECT_EQ(t.frame->video_list->GetCount(), 3u);

    // Escape while nothing runs does nothing.
    t.statuses.clear();
    press_escape(t);
    pump();
    EXPECT_TRUE(t.statuses.empty());

    // A download run whose second video hangs: Escape ends it at once, the
    // finished video stays, nothing partial does.
    const fs::path out = root.root / "ziel";
    t.frame->output_picker->SetPath(wx_path(out));
    t.frame->video_list->Check(2, false);
    t.click(t.frame->download_btn);
    ASSERT_TRUE(wait_until([&] { return t.status().rfind("Video 2 von 2 (B)", 0) == 0; })) << t.status();
    press_escape(t);
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }));
    pump();
    EXPECT_EQ(t.status(), "Download abgebrochen. 1 von 2 Video(s) fertig. Nicht geladene Videos bleiben ausgewählt; "
                          "Alt+D versucht sie erneut.")
                          << ::testing::PrintToString(t.statuses);
    EXPECT_TRUE(t.frame->weiter_btn->IsEnabled());
    EXPECT_FALSE(t.frame->video_list->IsChecked(0)) << "its file is in the folder";
    EXPECT_TRUE(t.frame->video_list->IsChecked(1)) << "not reached: Alt+D tries it again";
    EXPECT_FALSE(t.frame->video_list->IsChecked(2)) << "unchecked before the run";
    std::vector<std::string> left;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(out, ec)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"A.mp4"}) << "named after the title in the list";
#ifndef _WIN32
    EXPECT_TRUE(wait_until([&] { return !process_running_with("environ", marker); }, std::chrono::seconds(5)));
#endif

    // An analysis that never answers.
    t.statuses.clear();
    start_analysis(t, "hang");
    ASSERT_FALSE(t.frame->weiter_btn->IsEnabled());
    pump(std::chrono::milliseconds(300));
    press_escape(t);
    ASSERT_TRUE(wait_until([&] { return t.frame->weiter_btn->IsEnabled(); }));
    pump();
    EXPECT_EQ(t.statuses, (std::vector<std::string>{"Analysiere Link, bitte warten...", "Analyse abgebrochen."}));
    // The end the user chose is spoken in full even while other speech waits.
    ASSERT_GE(t.given.size(), 2u);
    EXPECT_EQ(t.given.rbegin()[1].kind, StatusKind::message);
    EXPECT_EQ(t.given.back().kind, StatusKind::important);
    EXPECT_EQ(t.frame->video_list->GetCount(), 0u);
    EXPECT_FALSE(t.frame->download_btn->IsEnabled());
#ifndef _WIN32
    EXPECT_TRUE(wait_until([&] { return !process_running_with("environ", marker); }, std::chrono::seconds(5)));
#endif
}

// The control that has the keyboard focus as the toolkit sees it; nullptr
// where no control of the window has it, or a disabled one has it.
wxWindow* focused_control(MainFrame* f) {
#ifdef __WXGTK__
    GtkWidget* native = gtk_window_get_focus(GTK_WINDOW(f->GetHandle()));
    if (!native || !gtk_widget_is_sensitive(native)) return nullptr;
#endif
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus || !f->IsDescendant(focus) || !focus->IsEnabled()) return nullptr;
    return focus;
}

std::string name_of(wxWindow* w) { return w ? utf8(w->GetLabel().empty() ? w->GetName() : w->GetLabel()) : "(none)"; }

// Each job started from the keyboard as screen-reader users start it: Tab
// to its button and Space, or its mnemonic. A control has the focus while
// the job runs and after it, and Escape ends the job wherever the focus is:
// on that control, on the list, on no control at all, after a click on the
// status line.
TEST(WindowKeys, TheFocusStaysOnAControlAndEscapeEndsEveryJob) {
    TempRoot root;
    // The engine in the program's own folder, which Alt+M renews.
    FrameContext context = fake_engine_context();
    const fs::path beside = root.paths().BASE_DIR / official_release().placed_name;
    fs::copy_file(context.engine.exe, beside);
    context.engine.exe = beside;
    // Alt+M's fetch meets a release file that stalls after its first third.
    if (std::optional<EngineRelease> stalling = loopback_release("stall")) use_release(context, stalling);
    FrameUnderTest t(context);
    MainFrame* f = t.frame;
    f->output_picker->SetPath(wx_path(root.root / "ziel"));
    f->Raise();
    wxUIActionSimulator keys;
    auto focus_on = [&](wxWindow* w) {
        w->SetFocus();
        ASSERT_TRUE(wait_until([&] { return focused_control(f) == w; }, std::chrono::seconds(5))) << name_of(w);
    };
    auto space_on = [&](wxButton* b) {
        focus_on(b);
        keys.Char(' ');
    };
    auto escape_from = [&](const char* where) {
        if (std::string(where) == "list") {
            focus_on(f->video_list);
        } else if (std::string(where) == "nothing") {
#ifdef __WXGTK__
            gtk_window_set_focus(GTK_WINDOW(f->GetHandle()), nullptr);
#else
            ::SetFocus(nullptr);
#endif
            pump();
            EXPECT_EQ(focused_control(f), nullptr) << name_of(focused_control(f));
        } else if (std::string(where) == "status line") {
            keys.MouseMove(f->status_label->GetScreenRect().GetPosition() + wxPoint(4, 4));
            keys.MouseClick();
            pump();
        }
        keys.Char(WXK_ESCAPE);
    };
    // An analysis with results leaves the focus on the list.
    set_fake_mode("no-newline-list");
    f->url_ctrl->SetValue("http://127.0.0.1:9/liste");
    space_on(f->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return f->download_btn->IsEnabled(); })) << t.status();
    EXPECT_EQ(focused_control(f), f->video_list) << name_of(focused_control(f));

    struct Job {
        const char* name;
        const char* mode;
        wxButton* button;
        Key key;
        const char* running;  // the beginning of the status text while it runs
        const char* ended;
    };
    const Job jobs[] = {
        {"analysis", "hang", f->weiter_btn, Key::Weiter, "Analysiere Link", "Analyse abgebrochen."},
        {"download", "second-hangs", f->download_btn, Key::Download, "Video 2 von", "Download abgebrochen."},
        {"update", "hang", f->update_btn, Key::Update, "Modul yt-dlp", "Laden des Moduls abgebrochen."},
    };
    const char* escape_places[] = {"button's place", "list", "nothing", "status line"};
    int round = 0;
    for (bool by_mnemonic : {false, true}) {
        for (const Job& job : jobs) {
            const char* where = escape_places[round++ % 4];
            SCOPED_TRACE(std::string(job.name) + (by_mnemonic ? " by its mnemonic" : " by Space") +
                         ", Escape with the focus on " + where);
            if (!f->download_btn->IsEnabled()) {  // the analysis ended with an empty list
                set_fake_mode("no-newline-list");
                t.click(f->weiter_btn);
                ASSERT_TRUE(wait_until([&] { return f->download_btn->IsEnabled(); })) << t.status();
            }
            if (job.button == f->download_btn) f->video_list->Check(0), f->video_list->Check(1);
            set_fake_mode(job.mode);
            if (by_mnemonic) {
                focus_on(f->url_ctrl);
                keys.Char(mnemonic_key(job.key), wxMOD_ALT);
            } else {
                space_on(job.button);
            }
            ASSERT_TRUE(wait_until([&] { return t.status().rfind(job.running, 0) == 0; })) << t.status();
            pump(std::chrono::milliseconds(200));
            EXPECT_NE(focused_control(f), nullptr) << "while it runs";
            escape_from(where);
            ASSERT_TRUE(wait_until([&] { return t.status().rfind(job.ended, 0) == 0; })) << t.status();
            ASSERT_TRUE(wait_until([&] { return f->weiter_btn->IsEnabled(); }));
            pump(std::chrono::milliseconds(200));
            EXPECT_NE(focused_control(f), nullptr) << "after it";
        }
    }
}

TEST(WindowClose, WorkThatOutlivesTheWindowIsDropped) {
    // An analysis answers after the window has gone.
    {
        TempRoot root;
        FrameUnderTest t(fake_engine_context());
        start_analysis(t, "slow-probe");
        t.close();
        ASSERT_TRUE(t.closed());
        pump(std::chrono::milliseconds(800));
    }
    // A download run floods progress while the window closes; the engine is
    // ended and no further video is started.
    {
        TempRoot root;
        FrameUnderTest t(fake_engine_context());
        start_analysis(t, "endless");
        ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }));
        t.click(t.frame->download_btn);
        ASSERT_TRUE(wait_until([&] { return t.status().rfind("Video 1 von 3 (A): ", 0) == 0; }));
        t.close();
        ASSERT_TRUE(t.closed());
        pump(std::chrono::milliseconds(500));
    }
    // Calls queued from another thread at the moment of closing, as a job
    // posts them: it holds a queue that the closing window closes, never
    // the window.
    {
        TempRoot root;
        FrameUnderTest t;
        MainFrame* f = t.frame;
        std::shared_ptr<UiQueue> queue = UiQueue::create();
        f->Bind(wxEVT_CLOSE_WINDOW, [queue](wxCloseEvent& event) {
            queue->close();
            event.Skip();
        });
        std::atomic<bool> stop{false};
        std::thread noisy([&stop, queue, f] {
            while (!stop) {
                queue->post([f] { f->show_status(message_text(german("Zwischenstand"))); });
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        pump(std::chrono::milliseconds(50));
        f->Close(true);
        pump(std::chrono::milliseconds(100));
        stop = true;
        noisy.join();
        pump(std::chrono::milliseconds(100));
        EXPECT_TRUE(t.closed());
    }
}

}  // namespace
}  // namespace vt::test

namespace vt::test {
namespace {

TEST(WindowHostileEngine, EveryAnswerEndsInAStatusAndTheButtonsComeBack) {
    struct Case { const char* mode; const char* status; };
    const Case cases[] = {
        // Whatever the engine prints, memory stays bounded (measured below).
        {"endless-line", "Fehler beim Analysieren: Die Antwort von yt-dlp ist zu groß. Bitte mit Alt+M das Modul yt-dlp aktualisieren."},
        {"endless-stderr", "Fehler beim Analysieren: yt-dlp meldet (englisch): nach der Flut."},
        {"invalid-json", "Fehler beim Analysieren: Die Antwort von yt-dlp ist kein gültiges JSON. Bitte mit Alt+M das Modul yt-dlp aktualisieren."},
#ifndef _WIN32
        {"signal", "Fehler beim Analysieren: yt-dlp ist abgestürzt (Signal 9). Bitte mit Alt+M das Modul yt-dlp aktualisieren."},
#endif
        {"stderr-flood", "Fehler beim Analysieren: yt-dlp meldet (englisch): nach der Flut."},
        {"no-newline", "1 Video(s) gefunden und ausgewaehlt. Auswahl kann mit Leertaste geaendert werden."},
        {"non-utf8", "1 Video(s) gefunden und ausgewaehlt. Auswahl kann mit Leertaste geaendert werden."},
        {"big-json", "1 Video(s) gefunden und ausgewaehlt. Auswahl kann mit Leertaste geaendert werden."},
        {"null", "Fehler beim Analysieren: Keine Informationen zu diesem Link gefunden. Bitte den Link im Browser "
                 "prüfen und mit Alt+L den Link eines einzelnen Videos einfügen."},
        {"all-null", "Keine Videos zu diesem Link gefunden. Bitte den Link im Browser prüfen und mit Alt+L den Link "
                     "eines einzelnen Videos einfügen."},
    };
    TempRoot root;
    FrameUnderTest t(fake_engine_context());
    const long peak_before = peak_memory_kb();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        t.statuses.clear();
        start_analysis(t, c.mode);
        // Up to 256 MB through a pipe: alone a few seconds, under wine on a
        // busy machine more than a minute.
        ASSERT_TRUE(wait_until([&] { return t.frame->weiter_btn->IsEnabled(); }, std::chrono::seconds(240)));
        pump();
        EXPECT_EQ(t.statuses, (std::vector<std::string>{"Analysiere Link, bitte warten...", c.status}));
        if (std::string(c.mode) == "endless-stderr" && peak_before > 0) {
            EXPECT_LT(peak_memory_kb() - peak_before, 400 * 1024) << "the endless answers took that much memory";
        }
        EXPECT_EQ(t.frame->download_btn->IsEnabled(), t.frame->video_list->GetCount() > 0);
        if (std::string(c.mode) == "big-json") {
            EXPECT_EQ(utf8(t.frame->video_list->GetString(0)), "Riesig");
        }
    }
    EXPECT_EQ(t.frame->video_list->GetCount(), 0u) << "all entries null: an empty list";

    // A run whose engine fails with bytes that are not UTF-8 still says why.
    start_analysis(t, "non-utf8");
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }));
    EXPECT_EQ(utf8(t.frame->video_list->GetString(0)), "Caf\xEF\xBF\xBD kaputt");
    t.statuses.clear();
    t.click(t.frame->download_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }));
    pump();
    EXPECT_NE(std::find(t.statuses.begin(), t.statuses.end(),
                        "Fehler bei 'Caf\xEF\xBF\xBD kaputt': yt-dlp meldet (englisch): Datei \xEF\xBF\xBD fehlt."),
              t.statuses.end());
    EXPECT_EQ(t.status(), "Download abgeschlossen. 1 Video(s) verarbeitet, davon 1 fehlgeschlagen. Nicht geladene "
                          "Videos bleiben ausgewählt; Alt+D versucht sie erneut.");
}

#ifndef _WIN32
// A stand-in engine that lies in its markers: nothing outside the work
// folder is moved or removed, and the list says what is in the target.
TEST(WindowHostileEngine, MarkersThatLieMoveNothingFromOutside) {
    // A file that did not count leaves its video checked, with the step that tries it again.
    const std::string outside =
        "A \u2013 Fehler: Das Modul hat eine Datei au\u00dferhalb seines Arbeitsordners gemeldet. " + try_again_step();
    struct Case { const char* name; std::vector<std::string> target, labels; };
    const Case cases[] = {
        {"absolute", {"B.mp4", "C.mp4", "Eigenes.mp4"}, {outside, "B \u2013 fertig", "C \u2013 fertig"}},
        {"dotdot", {"B.mp4", "C.mp4", "Eigenes.mp4"}, {outside, "B \u2013 fertig", "C \u2013 fertig"}},
        {"symlink-file", {"B.mp4", "C.mp4", "Eigenes.mp4"}, {outside, "B \u2013 fertig", "C \u2013 fertig"}},
        {"symlink-folder", {"B.mp4", "C.mp4", "Eigenes.mp4"}, {outside, "B \u2013 fertig", "C \u2013 fertig"}},
        {"never-written", {"B.mp4", "C.mp4", "Eigenes.mp4"},
         {"A \u2013 Fehler: Die fertige Datei wurde nicht gefunden. " + try_again_step(), "B \u2013 fertig", "C \u2013 fertig"}},
        {"duplicate", {"A.mp4", "B.mp4", "C.mp4", "Eigenes.mp4"}, {"A \u2013 fertig", "B \u2013 fertig", "C \u2013 fertig"}},
        {"later-link", {"B.mp4", "C.mp4", "Eigenes.mp4"},
         {"A \u2013 Fehler: Die Datei wurde nicht heruntergeladen.", "B \u2013 fertig", "C \u2013 fertig"}},
    };
    TempRoot root;
    auto listing = [](const fs::path& dir) {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir, ec))
            names.push_back(fs::relative(e.path(), dir).string() + (e.is_symlink() ? "@" : ""));
        std::sort(names.begin(), names.end());
        return names;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = root.root / c.name / "ziel";
        const fs::path away = root.root / c.name / "draussen";
        fs::create_directories(out);
        fs::create_directories(away / "tief");
        std::ofstream(out / "Eigenes.mp4") << "meins";
        std::ofstream(away / "fremd.mp4") << "fremd";
        std::ofstream(away / "tief" / "mehr.txt") << "mehr";
        const auto away_before = listing(away);
        // Each case starts unremembered: the previous case delivered B and C.
        fs::remove(archive_file(root.paths()));
        FrameUnderTest t(fake_engine_context({{"VT_FAKE_CASE", c.name}, {"VT_FAKE_OUTSIDE", away.string()}}));
        start_analysis(t, "hostile");
        ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); })) << t.status();
        t.frame->output_picker->SetPath(wx_path(out));
        t.click(t.frame->download_btn);
        ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }, std::chrono::seconds(60)));
        pump();
        EXPECT_EQ(listing(out), c.target);
        EXPECT_EQ(listing(away), away_before);
        std::ifstream own(out / "Eigenes.mp4");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(own), {}), "meins");
        std::vector<std::string> labels;
        for (unsigned i = 0; i < t.frame->video_list->GetCount(); ++i) labels.push_back(utf8(t.frame->video_list->GetString(i)));
        EXPECT_EQ(labels, c.labels);
    }
}
#endif

#ifndef _WIN32
// A stand-in engine that changes its file after naming it: a symbolic link
// in its place, writing on through a descriptor it kept, or a hard link to
// a private file of the user's as its file. What lands is what was checked,
// or nothing: never a link, never a changed or private file.
TEST(WindowHostileEngine, WhatWasCheckedIsWhatLands) {
    TempRoot root;
    auto bytes = [](const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const char* name : {"swap-symlink", "write-on", "hard-link"}) {
        SCOPED_TRACE(name);
        const fs::path out = root.root / name / "ziel";
        const fs::path away = root.root / name / "draussen";
        fs::create_directories(out);
        fs::create_directories(away);
        std::ofstream(away / "fremd.mp4") << "fremd";
        ProcessResult made = run_process({"/usr/bin/ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                          "color=c=red:s=32x32:d=0.2", "-c:v", "mpeg4",
                                          (away / "privat.mp4").string()});
        ASSERT_TRUE(made.end.exited_with(0)) << made.std_err;
        const std::string private_bytes = bytes(away / "privat.mp4");
        fs::remove(archive_file(root.paths()));
        FrameUnderTest t(fake_engine_context({{"VT_FAKE_CASE", name}, {"VT_FAKE_OUTSIDE", away.string()}}));
        start_analysis(t, "hostile");
        ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); })) << t.status();
        t.frame->output_picker->SetPath(wx_path(out));
        t.click(t.frame->download_btn);
        ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }, std::chrono::seconds(60)));
        pump();
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out)) {
            EXPECT_FALSE(e.is_symlink()) << e.path();
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        const std::string label = utf8(t.frame->video_list->GetString(0));
        if (std::string(name) == "hard-link") {
            EXPECT_EQ(label, "A \u2013 Fehler: " + file_failure_text({FileProblem::linked}));
            EXPECT_EQ(names, (std::vector<std::string>{"B.mp4", "C.mp4"}));
        } else if (fs::exists(out / "A.mp4")) {
            EXPECT_EQ(label, "A \u2013 fertig");
            // The stand-in writes the same video for each link.
            EXPECT_EQ(bytes(out / "A.mp4"), bytes(out / "B.mp4")) << "the file as it was checked";
        } else {
            EXPECT_EQ(label.rfind("A \u2013 Fehler: ", 0), 0u) << label;
        }
        EXPECT_EQ(utf8(t.frame->video_list->GetString(1)), "B \u2013 fertig");
        EXPECT_EQ(bytes(away / "fremd.mp4"), "fremd");
        EXPECT_EQ(bytes(away / "privat.mp4"), private_bytes);
        EXPECT_EQ(fs::hard_link_count(away / "privat.mp4"), 1u) << "its other name went with the work folder";
    }
}
#endif

// A list of 200 videos that all fail at once (a site that removed them):
// the screen reader hears a handful of texts, the run's end last and whole,
// and the line shows it; each row still ends in its own reason.
TEST(WindowDownload, FailuresThatComeTogetherAreToldInMeasure) {
    TempRoot root;
    FrameUnderTest t(fake_engine_context());
    start_analysis(t, "all-gone");
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); })) << t.status();
    ASSERT_EQ(t.frame->video_list->GetCount(), 200u);
    t.frame->output_picker->SetPath(wx_path(root.root / "ziel"));
    t.spoken.clear();
    t.click(t.frame->download_btn);
    // When each text was spoken: a slow machine (wine) spreads the failures
    // over seconds, and then they come as one text each half second.
    std::vector<std::chrono::steady_clock::time_point> when;
    ASSERT_TRUE(wait_until([&] {
        while (when.size() < t.spoken.size()) when.push_back(std::chrono::steady_clock::now());
        return t.frame->download_btn->IsEnabled();
    }, std::chrono::seconds(60)));
    pump();
    SCOPED_TRACE(::testing::PrintToString(t.spoken));
    ASSERT_GE(when.size(), 2u);
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(when.back() - when.front()).count();
    EXPECT_LE(t.spoken.size(), 5u + static_cast<std::size_t>(span / 400)) << span << " ms";
    EXPECT_LE(t.spoken.size(), 40u) << "not two texts for each of the 200";
    EXPECT_EQ(t.spoken.back().rfind("Download abgeschlossen. 200 Video(s) verarbeitet, davon 200 fehlgeschlagen.", 0), 0u);
    EXPECT_EQ(t.status(), t.spoken.back());
    const std::string first = utf8(t.frame->video_list->GetString(0));
    const std::size_t at = first.find(" \u2013 Fehler: ");
    ASSERT_NE(at, std::string::npos) << first;
    const std::string reason = first.substr(at + std::string(" \u2013 Fehler: ").size());
    for (unsigned i = 0; i < 200; ++i)
        EXPECT_EQ(utf8(t.frame->video_list->GetString(i)), "V" + std::to_string(i + 1) + " \u2013 Fehler: " + reason);
    // Failures that came meanwhile are one text ("Videos 2 bis 65
    // fehlgeschlagen: ..."); where the bursts fall depends on the machine.
    bool together = false;
    for (const std::string& said : t.spoken)
        together = together || (said.rfind("Videos ", 0) == 0 && said.find(" bis ") != std::string::npos &&
                                said.ends_with(" fehlgeschlagen: " + reason));
    EXPECT_TRUE(together);
}

#ifndef _WIN32
// A complete run, then one ended with Escape: the list tells only the
// second run's outcomes.
TEST(WindowDownload, EachRunsOutcomesAreItsOwn) {
    TempRoot root;
    FrameUnderTest t(fake_engine_context());
    start_analysis(t, "no-newline-list");
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); })) << t.status();
    t.frame->output_picker->SetPath(wx_path(root.root / "ziel"));
    auto labels = [&] {
        std::vector<std::string> v;
        for (unsigned i = 0; i < t.frame->video_list->GetCount(); ++i) v.push_back(utf8(t.frame->video_list->GetString(i)));
        return v;
    };
    t.click(t.frame->download_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }));
    pump();
    EXPECT_EQ(labels(), (std::vector<std::string>{"A \u2013 fertig", "B \u2013 fertig", "C \u2013 fertig"}));

    set_fake_mode("second-hangs");
    t.click(t.frame->select_all_btn);  // the first run unchecked what it delivered
    t.click(t.frame->download_btn);
    ASSERT_TRUE(wait_until([&] { return t.status().rfind("Video 2 von 3 (B)", 0) == 0; })) << t.status();
    press_escape(t);
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }));
    pump();
    EXPECT_EQ(t.status(), "Download abgebrochen. 1 von 3 Video(s) fertig. Nicht geladene Videos bleiben "
                          "ausgewählt; Alt+D versucht sie erneut.");
    EXPECT_EQ(labels(), (std::vector<std::string>{"A \u2013 fertig", "B", "C"}));
}
#endif

std::vector<std::string> row_labels(const FrameUnderTest& t) {
    std::vector<std::string> v;
    for (unsigned i = 0; i < t.frame->video_list->GetCount(); ++i) v.push_back(utf8(t.frame->video_list->GetString(i)));
    return v;
}

// Several links in the field, pasted as lines: one list in their order,
// each video once, a link that fails named with its reason while the
// others' videos stay, and one run for the whole list.
TEST(WindowAnalysis, SeveralLinksMakeOneListInOrder) {
    TempRoot root;
    FrameUnderTest t(fake_engine_context());
    t.frame->output_picker->SetPath(wx_path(root.root / "ziel"));
    const std::string found6 = "6 Video(s) gefunden und ausgewaehlt. Auswahl kann mit Leertaste geaendert werden.";
    const std::string gone =
        " Link http://127.0.0.1:9/gone: Fehler beim Analysieren: Die Seite oder das Video wurde nicht gefunden (HTTP 404).";
    struct Case {
        const char* name;
        const char* typed;  // pasted, line ends and all
        std::vector<std::string> rows;
        std::string status_begins;
        std::vector<std::string> reading;  // the texts before the end
    };
    const std::vector<std::string> six{"F1", "F2", "F3", "Clip", "P1", "P2"};
    const Case cases[] = {
        {"three lines", "http://127.0.0.1:9/feed\nhttp://127.0.0.1:9/clip\r\n127.0.0.1:9/page2\n", six,
         "3 von 3 Links ergaben Videos: " + found6,
         {"Analysiere Link 1 von 3, bitte warten...", "Analysiere Link 2 von 3, bitte warten...",
          "Analysiere Link 3 von 3, bitte warten..."}},
        {"a link twice, a video twice", "http://127.0.0.1:9/clip http://127.0.0.1:9/same http://127.0.0.1:9/clip",
         {"Clip"}, "2 von 2 Links ergaben Videos: 1 Video(s) gefunden", {}},
        {"all fail", "http://127.0.0.1:9/gone http://127.0.0.1:9/gone2", {},
         "Keiner der 2 Links ergab Videos." + gone, {}},
        {"one of four fails", "http://127.0.0.1:9/feed, http://127.0.0.1:9/gone http://127.0.0.1:9/clip,http://127.0.0.1:9/page2",
         six, "3 von 4 Links ergaben Videos: " + found6 + gone, {}},
    };
    set_fake_mode("links");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.frame->url_ctrl->Clear();
        t.frame->url_ctrl->SetFocus();
        if (wxTheClipboard->Open()) {
            wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(c.typed)));
            wxTheClipboard->Close();
        }
        t.frame->url_ctrl->Paste();
        pump();
        EXPECT_EQ(utf8(t.frame->url_ctrl->GetValue()).find_first_of("\r\n"), std::string::npos);
        t.statuses.clear();
        t.click(t.frame->weiter_btn);
        ASSERT_TRUE(wait_until([&] { return t.frame->weiter_btn->IsEnabled(); }));
        pump();
        EXPECT_EQ(row_labels(t), c.rows);
        ASSERT_FALSE(t.statuses.empty());
        EXPECT_EQ(t.statuses.back().rfind(c.status_begins, 0), 0u) << t.statuses.back();
        if (!c.reading.empty()) {
            EXPECT_EQ(std::vector<std::string>(t.statuses.begin(), t.statuses.end() - 1), c.reading);
        }
    }
    // The last list is one run, each video by its own link; the archive
    // then knows each of them, whichever link found it.
    set_fake_mode("no-newline-list");
    t.click(t.frame->download_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }));
    pump();
    for (const std::string& row : row_labels(t)) EXPECT_TRUE(row.ends_with(" \u2013 fertig")) << row;
    set_fake_mode("links");
    t.click(t.frame->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }));
    pump();
    for (const std::string& row : row_labels(t)) EXPECT_TRUE(row.ends_with(" \u2013 schon geladen")) << row;
    EXPECT_EQ(row_labels(t).size(), 6u);
}

// Answers the password dialog whenever it is open, one answer a time it
// shows (nothing: "Abbrechen"), and keeps the questions it asked.
class PasswordTyper {
public:
    explicit PasswordTyper(std::vector<std::optional<std::string>> answers) : answers_(std::move(answers)) {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { look(); });
        timer_.Start(30);
    }
    std::vector<std::string> questions;
    std::vector<std::string> labels;  // the dialog's controls, as a screen reader names them

private:
    void look() {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(w);
            if (!dialog || !dialog->IsModal() || dialog->GetName() != "Passwort-Dialog") continue;
            wxTextCtrl* field = nullptr;
            std::string question;
            labels.clear();
            for (wxWindow* k : dialog->GetChildren()) {
                if (auto* t = dynamic_cast<wxTextCtrl*>(k)) field = t;
                else if (auto* st = dynamic_cast<wxStaticText*>(k); st && question.empty()) question = utf8(st->GetLabel());
                labels.push_back(utf8(k->GetLabel()));
            }
            if (!field) continue;
            std::replace(question.begin(), question.end(), '\n', ' ');  // wrapped to the dialog's width
            questions.push_back(question);
            const std::optional<std::string> answer = next_ < answers_.size() ? answers_[next_++] : std::nullopt;
            if (answer) field->SetValue(wxString::FromUTF8(*answer));
            wxCommandEvent click(wxEVT_BUTTON, answer ? wxID_OK : wxID_CANCEL);
            click.SetEventObject(dialog->FindWindow(answer ? wxID_OK : wxID_CANCEL));
            dialog->FindWindow(answer ? wxID_OK : wxID_CANCEL)->ProcessWindowEvent(click);
            return;
        }
    }
    std::vector<std::optional<std::string>> answers_;
    std::size_t next_ = 0;
    wxTimer timer_;
};

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The paths of the options files the stand-in engine was given.
std::vector<fs::path> logged_option_files(const std::string& log) {
    std::vector<fs::path> files;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("conf: ", 0) == 0) files.emplace_back(line.substr(6));
    return files;
}

// A video that asks for its password: the dialog asks, the password reaches
// the engine in its options file and never its arguments, a wrong one is
// asked for once more, and the files are gone when the engine has ended.
TEST(WindowPassword, TheDialogAsksAndThePasswordGoesThroughThePrivateFile) {
    TempRoot root;
    const fs::path log = root.root / "engine.log";
    FrameUnderTest t(fake_engine_context({{"VT_FAKE_LOG", u8string_of(log)}}));
    t.frame->output_picker->SetPath(wx_path(root.root / "ziel"));
    set_fake_mode("password");
    t.frame->url_ctrl->SetValue("http://127.0.0.1:9/v1");
    {
        PasswordTyper typer({"falsch", "richtig"});
        t.click(t.frame->weiter_btn);
        ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); })) << t.status();
        const std::string question = "Das Video \u201ehttp://127.0.0.1:9/v1\u201c ist durch ein Passwort geschützt. "
                                     "Bitte das Passwort eingeben.";
        EXPECT_EQ(typer.questions, (std::vector<std::string>{question, "Das Passwort war falsch. " + question}));
        for (const char* label : {"&Passwort:", "OK", "Abbrechen"})
            EXPECT_NE(std::find(typer.labels.begin(), typer.labels.end(), label), typer.labels.end()) << label;
    }
    EXPECT_EQ(row_labels(t), (std::vector<std::string>{"Geheim"}));
    t.click(t.frame->download_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }));
    pump();
    EXPECT_EQ(row_labels(t), (std::vector<std::string>{"Geheim \u2013 fertig"}));

    const std::string logged = file_text(log);
    std::istringstream lines(logged);
    int argv_lines = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("argv: ", 0) != 0) continue;
        ++argv_lines;
        EXPECT_EQ(line.find("richtig"), std::string::npos) << line;
        EXPECT_EQ(line.find("falsch"), std::string::npos) << line;
    }
    EXPECT_EQ(argv_lines, 4) << "three probes and one download: " << logged;
    EXPECT_NE(logged.find("'--video-password' 'falsch'"), std::string::npos) << logged;
    EXPECT_NE(logged.find("'--video-password' 'richtig'"), std::string::npos) << logged;
    const std::vector<fs::path> files = logged_option_files(logged);
    EXPECT_EQ(files.size(), 3u) << logged;
    for (const fs::path& f : files) {
        EXPECT_FALSE(fs::exists(f)) << f;
        EXPECT_FALSE(fs::exists(f.parent_path())) << f;
    }
    for (const std::string& text : t.statuses) EXPECT_EQ(text.find("richtig"), std::string::npos) << text;

    // "Abbrechen" leaves the link failed with its reason.
    t.frame->url_ctrl->SetValue("http://127.0.0.1:9/v2");
    {
        PasswordTyper typer({std::nullopt});
        t.click(t.frame->weiter_btn);
        ASSERT_TRUE(wait_until([&] { return t.frame->weiter_btn->IsEnabled(); }));
        EXPECT_EQ(typer.questions.size(), 1u);
    }
    pump();
    EXPECT_EQ(t.status(), "Fehler beim Analysieren: Dieses Video ist durch ein Passwort geschützt und lässt sich nur "
                          "mit seinem Passwort laden. Bitte mit Alt+W (Analyse) oder Alt+D (Download) erneut "
                          "versuchen und das Passwort eingeben.");
}

// A video that asks for its password only when it is downloaded (a list
// page lists it without): asked for with its title, once more after a
// wrong one, then downloaded with it.
TEST(WindowPassword, ADownloadThatAsksIsRunAgainWithThePassword) {
    TempRoot root;
    const fs::path log = root.root / "engine.log";
    FrameUnderTest t(fake_engine_context({{"VT_FAKE_LOG", u8string_of(log)}}));
    t.frame->output_picker->SetPath(wx_path(root.root / "ziel"));
    set_fake_mode("password");
    t.frame->url_ctrl->SetValue("http://127.0.0.1:9/spaeter");
    t.click(t.frame->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); })) << t.status();
    PasswordTyper typer({"falsch", "richtig"});
    t.click(t.frame->download_btn);
    ASSERT_TRUE(wait_until([&] { return row_labels(t) == std::vector<std::string>{"Geheim \u2013 fertig"}; }))
        << t.status();
    // The options file goes with the run's work folder, at the run's end.
    ASSERT_TRUE(wait_until([&] { return t.frame->weiter_btn->IsEnabled(); })) << t.status();
    const std::string question =
        "Das Video \u201eGeheim\u201c ist durch ein Passwort geschützt. Bitte das Passwort eingeben.";
    EXPECT_EQ(typer.questions, (std::vector<std::string>{question, "Das Passwort war falsch. " + question}));
    const std::string logged = file_text(log);
    std::istringstream lines(logged);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("argv: ", 0) == 0) {
            EXPECT_EQ(line.find("richtig"), std::string::npos) << line;
        }
    for (const fs::path& f : logged_option_files(logged)) EXPECT_FALSE(fs::exists(f.parent_path())) << f;
}

// A user name and password in a link reach the engine only through the
// private files, and nothing the program shows or keeps holds them.
TEST(WindowPassword, UserInfoInALinkStaysPrivate) {
    TempRoot root;
    const fs::path log = root.root / "engine.log";
    {
        FrameUnderTest t(fake_engine_context({{"VT_FAKE_LOG", u8string_of(log)}}));
        t.frame->output_picker->SetPath(wx_path(root.root / "ziel"));
        set_fake_mode("password");
        t.frame->url_ctrl->SetValue("http://name:Geh3im@127.0.0.1:9/offen http://127.0.0.1:9/offen2");
        t.click(t.frame->weiter_btn);
        ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); })) << t.status();
        t.click(t.frame->download_btn);
        ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }));
        pump();
        EXPECT_EQ(row_labels(t), (std::vector<std::string>{"Geheim \u2013 fertig", "Geheim \u2013 fertig"}));
        for (const std::string& text : t.statuses) EXPECT_EQ(text.find("Geh3im"), std::string::npos) << text;
        t.close();
    }
    const std::string logged = file_text(log);
    EXPECT_NE(logged.find("batch: http://name:Geh3im@127.0.0.1:9/offen"), std::string::npos) << logged;
    std::istringstream lines(logged);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("argv: ", 0) == 0) {
            EXPECT_EQ(line.find("Geh3im"), std::string::npos) << line;
        }
    for (const fs::path& f : logged_option_files(logged)) EXPECT_FALSE(fs::exists(f)) << f;
    const std::string archive = file_text(archive_file(root.paths()));
    EXPECT_NE(archive.find("http://127.0.0.1:9/offen\t"), std::string::npos) << archive;
    EXPECT_EQ(archive.find("Geh3im"), std::string::npos) << archive;
    EXPECT_EQ(archive.find("name"), std::string::npos) << archive;
    EXPECT_EQ(root.read_config().find("Geh3im"), std::string::npos);
}

// Escape while the second of three links is read ends the analysis at once.
TEST(WindowAnalysis, EscapeDuringTheSecondLinkEndsAtOnce) {
    TempRoot root;
    FrameUnderTest t(fake_engine_context());
    set_fake_mode("links");
    t.frame->url_ctrl->SetValue("http://127.0.0.1:9/clip http://127.0.0.1:9/haengt http://127.0.0.1:9/page2");
    t.click(t.frame->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return t.status() == "Analysiere Link 2 von 3, bitte warten..."; })) << t.status();
    press_escape(t);
    ASSERT_TRUE(wait_until([&] { return t.frame->weiter_btn->IsEnabled(); }, std::chrono::seconds(5)));
    pump();
    EXPECT_EQ(t.status(), "Analyse abgebrochen.");
    EXPECT_EQ(t.frame->video_list->GetCount(), 0u);
}

#ifndef _WIN32
// The sites' login walls and a browser whose cookies cannot be read, as the
// engine prints them: the analysis says the site and the way through, and a
// run puts the same sentence in the status line and on the video's row.
TEST(WindowSites, LoginWallsAndUnreadableCookiesSayTheWayThrough) {
    const std::string chromium =
        "Unter Windows geben Chrome, Edge, Brave, Opera und Vivaldi ihre Cookies meist nicht mehr heraus. Bitte mit "
        "Alt+B Firefox wählen (dort bei der Seite angemeldet) oder mit Alt+C eine Cookie-Datei (mit einer "
        "Browser-Erweiterung exportiert).";
    struct Case {
        const char* mode;
        const char* link;
        std::string sentence;
    };
    const Case cases[] = {
        {"login-x", "https://x.com/nasa/status/1234",
         "X zeigt dieses Video nur angemeldeten Nutzern. Bitte mit Alt+B den Browser wählen, in dem Sie bei X "
         "angemeldet sind, oder mit Alt+C eine Cookie-Datei."},
        {"login-facebook", "https://www.facebook.com/nasa/videos/1234/",
         "Facebook zeigt dieses Video nur angemeldeten Nutzern. Bitte mit Alt+B den Browser wählen, in dem Sie bei "
         "Facebook angemeldet sind, oder mit Alt+C eine Cookie-Datei."},
        {"login-vimeo", "https://vimeo.com/1234",
         "Das Modul yt-dlp lädt Vimeo-Videos nur mit einer Anmeldung bei Vimeo, auch öffentliche Videos. Bitte mit "
         "Alt+B den Browser wählen, in dem Sie bei Vimeo angemeldet sind, oder mit Alt+C eine Cookie-Datei."},
        {"cookies-dpapi", "https://x.com/nasa/status/1234", chromium},
    };
    TempRoot root;
    FrameUnderTest t(fake_engine_context());
    t.frame->output_picker->SetPath(wx_path(root.root / "ziel"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        set_fake_mode(c.mode);
        t.frame->url_ctrl->SetValue(c.link);
        t.statuses.clear();
        t.click(t.frame->weiter_btn);
        ASSERT_TRUE(wait_until([&] { return t.frame->weiter_btn->IsEnabled(); }));
        pump();
        EXPECT_EQ(t.statuses, (std::vector<std::string>{"Analysiere Link, bitte warten...",
                                                        "Fehler beim Analysieren: " + c.sentence}));
        EXPECT_EQ(t.frame->video_list->GetCount(), 0u);

        // The page was listed; the wall comes with the download.
        set_fake_mode("slow-probe");
        t.click(t.frame->weiter_btn);
        ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); })) << t.status();
        set_fake_mode(c.mode);
        t.statuses.clear();
        t.click(t.frame->download_btn);
        ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }));
        pump();
        EXPECT_NE(std::find(t.statuses.begin(), t.statuses.end(), "Fehler bei 'Langsam': " + c.sentence),
                  t.statuses.end())
            << ::testing::PrintToString(t.statuses);
        // The title gives way where the row is too narrow for both.
        const std::string label = utf8(t.frame->video_list->GetString(0));
        EXPECT_EQ(label.rfind("Langsam", 0), 0u) << label;
        EXPECT_TRUE(label.ends_with(" \u2013 Fehler: " + c.sentence)) << label;
        EXPECT_TRUE(t.frame->video_list->IsChecked(0)) << "left for another try once logged in";
    }
}
#endif

#ifndef _WIN32
// The sites' lines of today as the engine prints them: the run's text and the
// row name the true cause in German, and the row stays checked only where
// trying again can help.
TEST(WindowSites, TodaysLinesNameTheTrueCauseAndKeepOnlyHopefulRowsChecked) {
    struct Case {
        const char* why;
        std::string lines;  // as the engine prints them, 2026.08.19
        const char* browser;
        std::string sentence;
        bool checked;
    };
    const Case cases[] = {
        {"Vimeo blocks an engine without impersonation",
         "ERROR: [vimeo] 1234: This request has been blocked due to its TLS fingerprint. Install a required "
         "impersonation dependency if possible, or else if you are okay with compromising your security/cookies, try "
         "replacing \"https:\" with \"http:\" in the input URL. If you are using a data center IP or VPN/proxy, your "
         "IP may be blocked.",
         "Keine (manuell/kein Login)",
         "Vimeo sperrt dieses Modul yt-dlp, weil es sich nicht wie ein Browser ausweisen kann (Impersonation); "
         "Warten hilft dagegen nicht, die eigenständige Ausgabe von yt-dlp kann es. Bitte mit Alt+M das Modul yt-dlp "
         "aktualisieren.",
         true},
        {"geo restriction, with the engine's advice on the next line",
         "ERROR: [vimeo] 1234: This video is not available from your location due to geo restriction\nYou might "
         "want to use a VPN or a proxy server (with --proxy) to workaround.",
         "Keine (manuell/kein Login)",
         "Vimeo zeigt dieses Video nur in manchen Ländern, nicht an diesem Standort; von hier aus lässt es sich nicht "
         "laden.",
         false},
        {"a rate limit for a user who sends cookies already",
         "ERROR: [vimeo] 1234: Unable to download web API JSON: HTTP Error 429: Too Many Requests", "Firefox",
         "Die Seite lässt gerade keine weiteren Abrufe zu (HTTP 429, zu viele Anfragen). Bitte einige Minuten warten "
         "und es dann erneut versuchen.",
         true},
    };
    TempRoot root;
    FrameUnderTest t(fake_engine_context());
    t.frame->output_picker->SetPath(wx_path(root.root / "ziel"));
    t.frame->url_ctrl->SetValue("https://vimeo.com/1234");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        t.frame->browser_choice->SetStringSelection(wxString::FromUTF8(c.browser));
        set_fake_mode("slow-probe");
        t.click(t.frame->weiter_btn);
        ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); })) << t.status();
        std::ofstream(TempRoot::current().root / "fake-mode") << "engine-line\n" << c.lines;
        t.statuses.clear();
        t.click(t.frame->download_btn);
        ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }));
        pump();
        EXPECT_NE(std::find(t.statuses.begin(), t.statuses.end(), "Fehler bei 'Langsam': " + c.sentence),
                  t.statuses.end())
            << ::testing::PrintToString(t.statuses);
        const std::string label = utf8(t.frame->video_list->GetString(0));
        EXPECT_TRUE(label.ends_with(" \u2013 Fehler: " + c.sentence)) << label;
        EXPECT_EQ(t.frame->video_list->IsChecked(0), c.checked);
    }
}

// The engine logged that it could not read the browser's keyring, went on,
// answered in full and ended with status 1: the videos are listed, and one
// sentence says what could not be read and what helps.
TEST(WindowSites, ACompleteAnswerAfterALoggedErrorIsListed) {
    TempRoot root;
    FrameUnderTest t(fake_engine_context());
    t.frame->output_picker->SetPath(wx_path(root.root / "ziel"));
    t.frame->url_ctrl->SetValue("https://vimeo.com/1234");
    set_fake_mode("keyring-logged");
    t.statuses.clear();
    t.click(t.frame->weiter_btn);
    ASSERT_TRUE(wait_until([&] { return t.frame->weiter_btn->IsEnabled(); }));
    pump();
    ASSERT_EQ(t.frame->video_list->GetCount(), 1u) << t.status();
    EXPECT_EQ(utf8(t.frame->video_list->GetString(0)).rfind("Trotzdem da", 0), 0u);
    EXPECT_TRUE(t.frame->download_btn->IsEnabled());
    EXPECT_EQ(t.status(), found_status(1) + " Die Cookies des gewählten Browsers konnten nicht gelesen werden: yt-dlp "
                                            "erreicht den Schlüsselbund des Desktops nicht, mit dem der Browser sie "
                                            "verschlüsselt. Bitte das Paket python3-secretstorage installieren (unter "
                                            "KDE das Paket libkf5wallet-bin mit kwallet-query) oder mit Alt+B Firefox "
                                            "oder mit Alt+C eine Cookie-Datei wählen.");
    EXPECT_EQ(t.status().find("pip"), std::string::npos);
}
#endif

// Windows: tests/windows/test_window_win.cpp, with the engine's own child.
#ifndef _WIN32
TEST(WindowHostileEngine, AHangingEngineEndsWithTheWindow) {
    TempRoot root;
    FrameUnderTest t(fake_engine_context({{"VT_HANG_MARKER", root.root.filename().string()}}));
    const std::string marker = "VT_HANG_MARKER=" + root.root.filename().string();
    start_analysis(t, "hang");
    ASSERT_TRUE(wait_until([&] { return process_running_with("environ", marker); }));
    pump(std::chrono::milliseconds(300));
    EXPECT_FALSE(t.frame->weiter_btn->IsEnabled()) << "a hang never ends by itself";
    t.close();
    EXPECT_TRUE(wait_until([&] { return !process_running_with("environ", marker); }, std::chrono::seconds(5)));
}
#endif

TEST(WindowSound, FailuresAreSilent) {
    TempRoot root;
    FrameUnderTest t;
    std::ofstream(root.root / "kaputt.wav") << "RIFF nicht wirklich";
    for (auto p : {root.root / "fehlt.wav", root.root / "kaputt.wav", root.root,
                   std::filesystem::path(VT_STAGE_BIN) / "fertig.wav"})
        play_sound_async(p);  // a wx assertion would fail the test
    pump();
}

}  // namespace
}  // namespace vt::test

namespace vt::test {
namespace {

// Run by tests/drive/sound_on_sink.sh, which records what reaches a private
// PulseAudio null sink: a run's end plays the completion sound.
TEST(SoundSink, TheEndOfARunPlaysTheCompletionSound) {
    if (!std::getenv("VT_SOUND_SINK_TEST")) GTEST_SKIP() << "run through tests/drive/sound_on_sink.sh";
    TempRoot root;
    std::filesystem::copy_file(std::filesystem::path(VT_STAGE_BIN) / "fertig.wav", root.paths().SOUND_FILE);
    FrameUnderTest t(fake_engine_context());
    start_analysis(t, "no-newline");
    ASSERT_TRUE(wait_until([&] { return t.frame->download_btn->IsEnabled(); }));
    t.click(t.frame->download_btn);
    ASSERT_TRUE(wait_until([&] { return t.status().rfind("Download abgeschlossen.", 0) == 0; }));
    pump(std::chrono::milliseconds(2500));  // the chime lasts under a second
}

}  // namespace
}  // namespace vt::test
