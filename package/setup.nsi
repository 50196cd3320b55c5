; The Windows setup: the zip's folder installed for the current user, without
; administrator rights, into %LOCALAPPDATA%\Programs\Vintaro-Downloader, where
; the program may write its settings, its engine and its downloads as it does
; in an unpacked zip. A Start-menu entry, a desktop shortcut if chosen, and an
; uninstaller among the user's installed apps. /S installs or removes without
; a page.
;
; Made by tools/make_setup.py, which passes
;   VT_FILES    an include file with the macros VT_INSTALL_FILES and
;               VT_REMOVE_FILES: every file of the zip, one line each
;   VT_SIZE_KB  the installed size in KiB
;   VT_VERSION  the program's version
;   VT_ICON     the program's icon (.ico)
;   VT_OUT      the setup to write
;
; Only Modern UI's standard pages and one nsDialogs page (a label and a check
; box): plain Win32 dialogs whose controls carry their text, which screen
; readers read as they read any dialog of Windows.

; A 64-bit setup for the 64-bit program (Debian's nsis has the amd64 stubs
; and plugins); Unicode, so that every German text stays whole.
Target amd64-unicode
!include "MUI2.nsh"
!include "nsDialogs.nsh"
!include "LogicLib.nsh"
!include "${VT_FILES}"

!define APP "Vintaro-Downloader"
!define PROGRAM "programm\vintaro-downloader.exe"
!define UNINSTALLER "Deinstallieren.exe"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"

Name "${APP}"
OutFile "${VT_OUT}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${APP}"
; An installation over an older one goes where that one is.
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ManifestDPIAware true
BrandingText "${APP} ${VT_VERSION}"
VIProductVersion "${VT_VERSION}.0"
VIAddVersionKey /LANG=1031 "ProductName" "${APP}"
VIAddVersionKey /LANG=1031 "FileDescription" "${APP} – Installation"
VIAddVersionKey /LANG=1031 "FileVersion" "${VT_VERSION}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${VT_VERSION}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "Freie Software; Lizenzen im Ordner ffmpeg_bin\lizenzen"

!define MUI_ICON "${VT_ICON}"
!define MUI_UNICON "${VT_ICON}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "Die Installation legt ${APP} ${VT_VERSION} für Ihr Benutzerkonto in den Ordner $INSTDIR; Administratorrechte braucht sie nicht.$\r$\n$\r$\nIst das Programm dort schon installiert, bleiben Ihre Einstellungen (VT-Config.ini), die Liste der geladenen Videos (VT-Archiv.txt), der Ordner downloads und ein geladenes yt-dlp erhalten.$\r$\n$\r$\nKlicken Sie auf Installieren, um zu beginnen."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!define MUI_FINISHPAGE_RUN_TEXT "${APP} jetzt starten"
; The page's second check box (meant for a readme) makes the desktop shortcut.
!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Verknüpfung auf dem Desktop anlegen"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION DesktopShortcut
!insertmacro MUI_PAGE_FINISH

UninstPage custom un.KeepDataPage un.KeepDataLeave
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "German"

Section
  SetShellVarContext current
  !insertmacro VT_INSTALL_FILES
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; The program's folder is where it starts.
  SetOutPath "$INSTDIR\programm"
  CreateDirectory "$SMPROGRAMS"
  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VT_VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${APP}-Projekt"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" ${VT_SIZE_KB}
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
SectionEnd

Function DesktopShortcut
  SetShellVarContext current
  SetOutPath "$INSTDIR\programm"
  CreateShortcut "$DESKTOP\${APP}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0
FunctionEnd

; Whether the user's own files go too: off unless chosen, and never without
; this page (a silent removal keeps them).
Var RemoveUserData
Var RemoveUserDataBox

Function un.KeepDataPage
  !insertmacro MUI_HEADER_TEXT "Ihre Dateien" "Einstellungen, Archiv und Downloads behalten oder löschen"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 40u "${APP} wird aus $INSTDIR entfernt. Ihre Einstellungen (VT-Config.ini), die Liste der geladenen Videos (VT-Archiv.txt) und der Ordner downloads mit Ihren Videos bleiben dort, wenn Sie das Kästchen nicht ankreuzen."
  Pop $0
  ${NSD_CreateCheckbox} 0 48u 100% 24u "Auch Einstellungen, VT-Archiv.txt und den Ordner downloads mit allen Videos darin löschen"
  Pop $RemoveUserDataBox
  ${NSD_SetState} $RemoveUserDataBox $RemoveUserData
  nsDialogs::Show
FunctionEnd

Function un.KeepDataLeave
  ${NSD_GetState} $RemoveUserDataBox $RemoveUserData
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${APP}.lnk"
  Delete "$DESKTOP\${APP}.lnk"
  ; The engine the program fetched, and what yt-dlp's own update leaves
  ; beside it (update.py: "new_filename, old_filename = f'{self.filename}.new',
  ; f'{self.filename}.old'", 2026.08.19).
  Delete "$INSTDIR\programm\yt-dlp.exe"
  Delete "$INSTDIR\programm\yt-dlp.exe.new"
  Delete "$INSTDIR\programm\yt-dlp.exe.old"
  ; Every file the setup brought, by name; each folder only once it is empty.
  !insertmacro VT_REMOVE_FILES
  ${If} $RemoveUserData == ${BST_CHECKED}
    Delete "$INSTDIR\VT-Config.ini"
    Delete "$INSTDIR\VT-Config.ini.bak"
    Delete "$INSTDIR\VT-Archiv.txt"
    RMDir /r "$INSTDIR\downloads"
  ${EndIf}
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINST_KEY}"
SectionEnd
