; Kiln Viewer for Windows: the installer, made from the staged build with
; NSIS 3 on Linux (the uninstaller's file list is made by a shell command).
; From the top of the source tree:
;
;   makensis -V2 -NOCD -DSTAGE_DIR=build-win/stage -DVERSION=1.0.0 -DOUT_FILE=build-win/kilnviewer-1.0.0-setup.exe packaging/windows/kilnviewer.nsi
;
; -NOCD makes relative paths count from the current folder, not this
; script's; OUT_FILE's folder must exist. Optional: -DICON_FILE=<.ico>
; (default: kilnviewer.ico beside this script). Silent use: setup.exe /S,
; with /AllUsers (an administrator's default) or /CurrentUser;
; uninstall.exe /S.

!ifndef STAGE_DIR
  !error "STAGE_DIR is not defined: -DSTAGE_DIR=<staged program folder>"
!endif
!if ! /FileExists "${STAGE_DIR}/kilnviewer.exe"
  !error "${STAGE_DIR}/kilnviewer.exe is missing"
!endif
!ifndef VERSION
  !error "VERSION is not defined: -DVERSION=1.0.0"
!endif
!define /ifndef OUT_FILE "kilnviewer-${VERSION}-setup.exe"
!ifndef ICON_FILE
  ; Found from here with -NOCD, else from this script's folder.
  !if /FileExists "${__FILEDIR__}/kilnviewer.ico"
    !define ICON_FILE "${__FILEDIR__}/kilnviewer.ico"
  !else
    !define ICON_FILE "kilnviewer.ico"
  !endif
!endif
!if ! /FileExists "${ICON_FILE}"
  !error "${ICON_FILE} is missing: -DICON_FILE=<.ico>"
!endif
!ifdef NSIS_WIN32_MAKENSIS
  !error "the uninstaller's file list needs a POSIX shell: build with makensis on Linux"
!endif

; The program is 64-bit only, so is its installer; a 64-bit stub also runs
; under a Wine prefix without 32-bit support.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define PRODUCT "Kiln Viewer"
!define PUBLISHER "Veskworks"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KilnViewer"
!define SHCNE_ASSOCCHANGED 0x08000000

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
; A second run installs over the first, in its mode and folder.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINST_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINST_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one used when Windows speaks neither.
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"

LangString NeedAdmin ${LANG_RUSSIAN} "Kiln Viewer установлен для всех пользователей; удалить его может только администратор."
LangString NeedAdmin ${LANG_ENGLISH} "Kiln Viewer is installed for all users; only an administrator can remove it."

; What the stage holds, made at compile time, so that the uninstaller takes
; away exactly those files and leaves anything else in the folder.
!macro KV_STAGED_FILE PATH
  !searchreplace KV_PATH "${PATH}" "/" "\"
  Delete "$INSTDIR\${KV_PATH}"
  !undef KV_PATH
!macroend
!macro KV_STAGED_DIR PATH
  !searchreplace KV_PATH "${PATH}" "/" "\"
  RMDir "$INSTDIR\${KV_PATH}"
  !undef KV_PATH
!macroend
; makensis turns backslashes in !system into slashes, hence [$] and no \(\).
!tempfile KV_STAGED_LIST
!system `cd "${STAGE_DIR}" && { find . -type f -print | LC_ALL=C sort | sed -e 's/[$]/$$/g' -e 's|^[.]/|!insertmacro KV_STAGED_FILE "|' -e 's|$|"|'; find . -mindepth 1 -type d -print | LC_ALL=C sort -r | sed -e 's/[$]/$$/g' -e 's|^[.]/|!insertmacro KV_STAGED_DIR "|' -e 's|$|"|'; } > "${KV_STAGED_LIST}"` = 0

!macro KV_NOTIFY_ASSOC
  System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
!macroend

; Removes the three keys of the .veskrep type from ROOT\Software\Classes,
; but only while they still name this install's program.
!macro KV_REMOVE_ASSOC ROOT
  ReadRegStr $0 ${ROOT} "Software\Classes\veskrepfile\shell\open\command" ""
  ${If} $0 == '"$INSTDIR\kilnviewer.exe" "%1"'
    DeleteRegKey ${ROOT} "Software\Classes\veskrepfile"
    ReadRegStr $0 ${ROOT} "Software\Classes\.veskrep" ""
    ${If} $0 == "veskrepfile"
      DeleteRegValue ${ROOT} "Software\Classes\.veskrep" ""
      DeleteRegKey /ifempty ${ROOT} "Software\Classes\.veskrep"
    ${EndIf}
  ${EndIf}
!macroend

Function .onInit
  SetRegView 64
  !insertmacro MULTIUSER_INIT
FunctionEnd

Section "Kiln Viewer"
  SetOutPath "$INSTDIR"
  ; An earlier version's own uninstaller takes its files away first, so that
  ; none of them is left behind for good; run in place, it keeps itself.
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
    ExecWait '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  ${EndIf}
  File /r "${STAGE_DIR}/*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; $SMPROGRAMS and SHCTX (HKLM or HKCU) follow the mode MultiUser set.
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\kilnviewer.exe"
  ; The same keys and values the viewer writes at every start, so that
  ; "Open with" names it once.
  WriteRegStr SHCTX "Software\Classes\.veskrep" "" "veskrepfile"
  WriteRegStr SHCTX "Software\Classes\veskrepfile\DefaultIcon" "" "$INSTDIR\kilnviewer.exe,0"
  WriteRegStr SHCTX "Software\Classes\veskrepfile\shell\open\command" "" '"$INSTDIR\kilnviewer.exe" "%1"'
  !insertmacro KV_NOTIFY_ASSOC

  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\kilnviewer.exe,0"
  WriteRegStr SHCTX "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr SHCTX "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
  ; The mode is the one this folder was installed in, whatever the
  ; account's rights would choose.
  ReadRegStr $0 HKCU "${UNINST_KEY}" "InstallLocation"
  ReadRegStr $1 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Call un.MultiUser.InstallMode.CurrentUser
  ${ElseIf} $1 == $INSTDIR
    Call un.MultiUser.InstallMode.AllUsers
    ${If} $MultiUser.InstallMode != "AllUsers"
      MessageBox MB_OK|MB_ICONSTOP "$(NeedAdmin)" /SD IDOK
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !include /CHARSET=UTF8 "${KV_STAGED_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; Both hives: the viewer writes the same keys through HKEY_CLASSES_ROOT
  ; at every start, and those may have landed in either.
  !insertmacro KV_REMOVE_ASSOC HKLM
  !insertmacro KV_REMOVE_ASSOC HKCU
  !insertmacro KV_NOTIFY_ASSOC

  ReadRegStr $0 SHCTX "${UNINST_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    DeleteRegKey SHCTX "${UNINST_KEY}"
  ${EndIf}
  ; The settings under HKCU\Software\Veskworks\KilnViewer and the reports
  ; stay: they are the user's.
SectionEnd

!delfile "${KV_STAGED_LIST}"
