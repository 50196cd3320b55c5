// Engine options: the record of settings handed to the engine for one
// analysis or one download, in the order they were set. Each setting is a
// type of its own, so an unknown setting or a value of the wrong type does
// not compile; the names in quotes below are yt-dlp's own parameters.
// engine/ytdlp_args turns the record into command-line options.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace vt {

namespace opt {

struct Quiet { bool on = true; };
struct NoWarnings { bool on = true; };
struct NoPlaylist { bool on = false; };
// Lists give their entries as links, without resolving each one
// ("extract_flat": "in_playlist").
struct ExtractFlatInPlaylist {};
// The output file: the folder and the name template ("outtmpl").
struct OutputTemplate { std::string value; };
// The engine reports its progress while it downloads; the reports reach the
// caller's callback, which is not part of the options ("progress_hooks").
struct ProgressReports {};
// The engine marks each video it works on with lines of its own (see
// ytdlp_args.h): its start, its final file once complete and in place, and
// its end, each naming the link it came from ("forceprint").
struct VideoMarkers {};
// One browser key, e.g. "firefox".
struct CookiesFromBrowser { std::string browser; };
struct CookieFile { std::string path; };
struct FfmpegLocation { std::string dir; };
struct Format { std::string selector; };
// The "FFmpegExtractAudio" post-processor ("postprocessors").
struct ExtractAudio {
   
    std::string codec;    // "mp3"
    std::string quality;  // "192"
};
struct MergeOutputFormat { std::string container; };
// One item (1-based) of a page's list.
struct PlaylistItems { int item = 1; };
// The file name is cut to this many characters.
struct TrimFileName { int chars = 0; };
// The file's time is when it was written, not the server's Last-modified
// date (the engine's default since 2025.07.21; older ones need the option).
struct NoMtime {};
// Pieces (fragments) of a streamed video (HLS, DASH) fetched at once.
struct ConcurrentFragments { int count = 1; };

// The engine's tags in the final file ("--embed-metadata": title, date,
// description, artist from the uploader, comment from the page's link),
// chapters where the site gives them, and the site's picture as cover
// (converted to PNG first where it is neither JPEG nor PNG).
struct EmbedMetadata {};
struct EmbedChapters {};
struct EmbedThumbnail {};
// The title tag made what the list shows of the engine's title: line ends
// and tabs one blank, control and direction characters and colour sequences
// dropped, blanks at the ends trimmed (as clean_title() does).
struct TitleAsListed {};

// A failing post-processor (a cover that cannot be converted or embedded)
// is reported and the video goes on without its work ("ignoreerrors":
// True; YoutubeDL.run_pp in 2023.03.04, 2025.04.30 and 2026.08.19:
// "except PostProcessingError as e: # Must be True and not 'only_download'
// if self.params.get('ignoreerrors') is True: self.report_error(e); return
// infodict"). The file that then comes is checked as every file is: an
// unmerged or unconverted one does not count.
struct PostProcessingErrorsGoOn {};

// FFmpeg stops at the first damage it meets while it writes the tags
// ("-xerror" for FFmpegMetadataPP, whose key is "Metadata"): copying the
// packets of a file cut short would otherwise make a shorter file that
// looks complete. The tags then fail, and the damaged file stays what the
// program's check reads.
struct MetadataStopsAtDamage {};

// A file of further options the engine reads (--config-locations): the
// program's private options file (jobs/private_options.h), for what must not
// be on a command line. --ignore-config leaves it read: yt-dlp's parseOpts
// (2023.03.04, 2025.04.30, 2026.08.19) ignores only the portable, home, user
// and system files, then resolves the command line's own
// "root.configs[0].load_configs()  # Resolve any aliases using --config-location".
struct ConfigLocation { std::string path; };

}  // namespace opt

using EngineOption = std::variant<opt::Quiet, opt::NoWarnings, opt::NoPlaylist, opt::ExtractFlatInPlaylist,
                                  opt::OutputTemplate, opt::ProgressReports, opt::VideoMarkers,
                                  opt::CookiesFromBrowser,
                                  opt::CookieFile, opt::FfmpegLocation, opt::Format, opt::ExtractAudio,
                                  opt::MergeOutputFormat, opt::PlaylistItems, opt::TrimFileName,
                                  opt::ConcurrentFragments, opt::NoMtime, opt::ConfigLocation, opt::EmbedMetadata,
                                  opt::EmbedChapters, opt::EmbedThumbnail, opt::TitleAsListed,
                                  opt::PostProcessingErrorsGoOn, opt::MetadataStopsAtDamage>;

struct EngineOptions {
    std::vector<EngineOption> items;

    // Setting an option that is already there replaces it where it stands:
    // the record holds each setting once, with its last value.
    void set(EngineOption option);
    template <class T>
    const T* get() const {
        for (const auto& item : items)
            if (const T* p = std::get_if<T>(&item)) return p;
        return nullptr;
    }
};

}  // namespace vt
