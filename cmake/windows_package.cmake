# The Windows packages, included from the top CMakeLists.txt on WIN32 after
# the program, its checker, the completion sound and the icon are defined:
# wxWidgets' German catalog beside the program, the zip a Windows user
# downloads and, beside it, the sources zip the LGPL asks for (with the note
# on linking the checker with another FFmpeg) and the setup made from the zip.

# The note in the sources zip: the checker's link line with FFmpeg's and the
# system's libraries (their lists are in the top CMakeLists.txt).
list(TRANSFORM VT_CHECKER_FFMPEG_LIBS PREPEND "\"FFMPEG/lib/lib" OUTPUT_VARIABLE VT_CHECKER_LINK_LINE)
list(TRANSFORM VT_CHECKER_LINK_LINE APPEND ".a\"")
list(TRANSFORM VT_CHECKER_SYSTEM_LIBS PREPEND -l OUTPUT_VARIABLE VT_CHECKER_SYSTEM_FLAGS)
list(APPEND VT_CHECKER_LINK_LINE ${VT_CHECKER_SYSTEM_FLAGS})
list(JOIN VT_CHECKER_LINK_LINE " " VT_CHECKER_LINK_LINE)
get_filename_component(VT_CHECKER_COMPILER ${CMAKE_CXX_COMPILER} NAME)
configure_file(package/vintaro-check-bauen.txt.in ${CMAKE_BINARY_DIR}/vintaro-check-bauen.txt @ONLY)

# wxWidgets' German texts for its own controls and dialogs, beside the
# program (app/app.cpp loads them from there). Debian's wx3.2-i18n.
set(VT_WX_GERMAN_CATALOG /usr/share/locale/de/LC_MESSAGES/wxstd-3.2.mo CACHE FILEPATH
    "wxWidgets' German catalog")
if(NOT EXISTS ${VT_WX_GERMAN_CATALOG})
  message(FATAL_ERROR "${VT_WX_GERMAN_CATALOG} is missing (Debian package wx3.2-i18n)")
endif()
add_custom_command(
  OUTPUT ${VT_STAGE_BIN}/de/wxstd-3.2.mo
  COMMAND ${CMAKE_COMMAND} -E copy ${VT_WX_GERMAN_CATALOG} ${VT_STAGE_BIN}/de/wxstd-3.2.mo
  DEPENDS ${VT_WX_GERMAN_CATALOG})
add_custom_target(toolkit_catalog ALL DEPENDS ${VT_STAGE_BIN}/de/wxstd-3.2.mo)

# FFmpeg for the zip, cross-built with its licences and sources by
# scripts/build_windows.sh: bin/ffmpeg.exe, bin/ffprobe.exe, licences/,
# sources/.
set(VT_FFMPEG_FILES bin/ffmpeg.exe bin/ffprobe.exe licences/FFmpeg-COPYING.LGPLv2.1.txt
    licences/FFmpeg-LICENSE.md.txt licences/LAME-COPYING.txt licences/LAME-LICENSE.txt)
list(TRANSFORM VT_FFMPEG_FILES PREPEND ${VT_WIN_FFMPEG_DIR}/)
foreach(file ${VT_FFMPEG_FILES})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: scripts/build_windows.sh builds FFmpeg for the zip "
                        "and passes -DVT_WIN_FFMPEG_DIR")
  endif()
endforeach()
# QUELLEN.txt, the note on those sources: scripts/build_windows.sh writes it
# into this build folder.
set(VT_SOURCES_NOTE ${CMAKE_BINARY_DIR}/QUELLEN.txt)
if(NOT EXISTS ${VT_SOURCES_NOTE})
  message(FATAL_ERROR "${VT_SOURCES_NOTE} is missing: scripts/build_windows.sh writes it")
endif()
file(GLOB VT_FFMPEG_SOURCES CONFIGURE_DEPENDS ${VT_WIN_FFMPEG_DIR}/sources/*)

# What a Windows user downloads: the program folder with the checker,
# FFmpeg ready in its folder, the empty download folder and LIESMICH.txt
# under one top folder; beside it the source packages of that FFmpeg, and
# the checker's source with the note on linking it with another FFmpeg.
find_program(VT_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
find_program(VT_STRIP NAMES x86_64-w64-mingw32-strip REQUIRED)
set(VT_PACKAGE_ZIP ${CMAKE_BINARY_DIR}/Vintaro-Downloader-windows-x64.zip)
set(VT_SOURCES_ZIP ${CMAKE_BINARY_DIR}/Vintaro-Downloader-quellen.zip)
add_custom_command(
  OUTPUT ${VT_PACKAGE_ZIP} ${VT_SOURCES_ZIP}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_package.py --out ${VT_PACKAGE_ZIP}
          --program $<TARGET_FILE:vintaro-downloader> --sound ${VT_STAGE_BIN}/fertig.wav
          --catalog ${VT_STAGE_BIN}/de/wxstd-3.2.mo --readme ${CMAKE_CURRENT_SOURCE_DIR}/package/LIESMICH.txt
          --checker $<TARGET_FILE:vintaro-check> --checker-source ${CMAKE_CURRENT_SOURCE_DIR}/checker/vintaro_check.cpp
          --checker-source ${CMAKE_CURRENT_SOURCE_DIR}/checker/memory_bound_win.cpp
          --checker-source ${CMAKE_CURRENT_SOURCE_DIR}/checker/memory_bound.h
          --checker-source ${CMAKE_CURRENT_SOURCE_DIR}/checker/check_protocol.h
          --checker-note ${CMAKE_BINARY_DIR}/vintaro-check-bauen.txt --sources-note ${VT_SOURCES_NOTE}
          --ffmpeg-dir ${VT_WIN_FFMPEG_DIR} --sources-out ${VT_SOURCES_ZIP}
          --objdump ${VT_OBJDUMP} --strip ${VT_STRIP}
  DEPENDS vintaro-downloader vintaro-check ${VT_STAGE_BIN}/fertig.wav ${VT_STAGE_BIN}/de/wxstd-3.2.mo
          tools/make_package.py package/LIESMICH.txt checker/vintaro_check.cpp checker/memory_bound_win.cpp
          checker/memory_bound.h checker/check_protocol.h
          ${CMAKE_BINARY_DIR}/vintaro-check-bauen.txt ${VT_SOURCES_NOTE} ${VT_FFMPEG_FILES} ${VT_FFMPEG_SOURCES}
  COMMENT "Packing ${VT_PACKAGE_ZIP} and ${VT_SOURCES_ZIP}")
add_custom_target(package_zip ALL DEPENDS ${VT_PACKAGE_ZIP} ${VT_SOURCES_ZIP})

# The setup beside the zip (Vintaro-Downloader-Setup.exe): the zip's files,
# installed for the current user without administrator rights, with a
# Start-menu entry and an uninstaller (package/setup.nsi, makensis from
# Debian's nsis).
find_program(VT_MAKENSIS NAMES makensis REQUIRED)
set(VT_SETUP_EXE ${CMAKE_BINARY_DIR}/Vintaro-Downloader-Setup.exe)
add_custom_command(
  OUTPUT ${VT_SETUP_EXE}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_setup.py --zip ${VT_PACKAGE_ZIP}
          --script ${CMAKE_CURRENT_SOURCE_DIR}/package/setup.nsi --icon ${VT_ICON} --version ${PROJECT_VERSION}
          --makensis ${VT_MAKENSIS} --out ${VT_SETUP_EXE}
  DEPENDS ${VT_PACKAGE_ZIP} ${VT_ICON} tools/make_setup.py package/setup.nsi
  COMMENT "Packing ${VT_SETUP_EXE}")
add_custom_target(package_setup ALL DEPENDS ${VT_SETUP_EXE})
# The zip and the icon are made once, by their own targets.
add_dependencies(package_setup package_zip program_icon)
