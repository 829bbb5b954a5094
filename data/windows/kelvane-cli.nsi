; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer of kelvane-cli.exe, built by `make windows-package` with Debian's makensis:
; the program in Program Files, an optional entry in the system's PATH, an uninstaller listed in
; Apps & features. No file type is registered: the window, which would open .cry files, is not built
; for Windows. Defines: VERSION, EXE (the stripped program), LICENSE, README, OUTFILE.
; Silent: setup.exe /S installs with the PATH entry, /S /NOPATH without it; uninstall.exe /S.

; A 64-bit installer for a 64-bit program: it also runs where Windows (or wine) has no 32-bit part.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include "x64.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "MUI2.nsh"
!include "WordFunc.nsh"

!define PRODUCT "Kelvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvane"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
; Where the installer notes that it added the PATH entry, so that the uninstaller removes only that.
!define PATH_NOTE "AddedToPath"

Name "${PRODUCT} command line ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} command line ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "The Kelvane developers"
VIAddVersionKey /LANG=1033 "LegalCopyright" "GPL-3.0-or-later"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "kelvane-cli (required)" SectionProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    File "/oname=kelvane-cli.exe" "${EXE}"
    File "/oname=COPYING.txt" "${LICENSE}"
    File "/oname=README.md" "${README}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} command line"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Kelvane developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://kelvane.org/"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kelvane-cli.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The PATH is read whole or not at all: a value longer than NSIS's strings, or none, is left as it
; is rather than cut, and the installer says so.
Section "Add kelvane-cli to the PATH of all users" SectionPath
    ClearErrors
    ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
    ${If} ${Errors}
    ${OrIf} $0 == ""
        DetailPrint "The system's PATH could not be read whole; it was left as it is."
        Return
    ${EndIf}
    StrLen $1 "$0;$INSTDIR"
    ${If} $1 >= ${NSIS_MAX_STRLEN}
        DetailPrint "The system's PATH is too long to add to; it was left as it is."
        Return
    ${EndIf}
    ${WordAdd} "$0" ";" "+$INSTDIR" $1
    ${If} $1 != $0
        WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$1"
        WriteRegDWORD HKLM "${UNINSTALL_KEY}" "${PATH_NOTE}" 1
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
    ${EndIf}
SectionEnd

Section "Uninstall"
    ClearErrors
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "${PATH_NOTE}"
    ${If} $0 == 1
        ClearErrors
        ReadRegStr $1 HKLM "${ENVIRONMENT_KEY}" "Path"
        ${IfNot} ${Errors}
            ; The entry naming this folder goes, and nothing else.
            ${WordAdd} "$1" ";" "-$INSTDIR" $2
            ${If} $2 != $1
                WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$2"
                SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
            ${EndIf}
        ${EndIf}
    ${EndIf}
    Delete "$INSTDIR\kelvane-cli.exe"
    Delete "$INSTDIR\COPYING.txt"
    Delete "$INSTDIR\README.md"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "kelvane-cli needs a 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    SetShellVarContext all
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/NOPATH" $1
    ${IfNot} ${Errors}
        SectionSetFlags ${SectionPath} 0
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd
