; Corvane's Windows installer, made by tools/package-windows.sh with Debian's makensis.
; NSIS rather than wixl (msitools): wixl builds no dialogs, so an MSI of it could offer neither
; the licence, the components nor the VST 2 folder; makensis writes a native 64-bit installer
; with all three, which Debian's 64-bit Wine also runs in the tests.
;
; Defined by the packaging script: VERSION, STAGE (the zip's staged tree), GENERATED (the file
; lists and licence text made from that tree), OUTFILE, SIZE_KB.
;
; Silent use: setup.exe /S [/VST2DIR=folder] [/NOVST2] [/NOVST3] [/NOSTANDALONE] [/NORENDERER]
;             Uninstall.exe /S

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestSupportedOS all

!include MUI2.nsh
!include x64.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include WordFunc.nsh

!define APP_KEY "Software\Orrery Audio\Corvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane"

Name "Corvane ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Orrery Audio\Corvane"
InstallDirRegKey HKLM "${APP_KEY}" "InstallDir"
BrandingText "Orrery Audio"
ShowInstDetails show
ShowUninstDetails show

Var Vst2Dir

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC

!insertmacro MUI_PAGE_WELCOME
; The GPL asks for no acceptance: the page informs, and Next goes on.
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Corvane is free software under the GNU GPL version 3; the typeface of its editor is under the SIL Open Font License, which follows the GPL above."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${GENERATED}/licence.txt"
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipProgramFolder
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipVst2Folder
!define MUI_PAGE_HEADER_TEXT "VST 2 Plug-in Folder"
!define MUI_PAGE_HEADER_SUBTEXT "Choose the folder your VST 2 host scans."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup will put the VST 2 plug-in Corvane.dll in the folder below. Choose the folder your host looks for VST 2 plug-ins in."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "VST 2 plug-in folder"
!define MUI_DIRECTORYPAGE_VARIABLE $Vst2Dir
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Corvane"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "Orrery Audio"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Corvane ${VERSION} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Orrery Audio, GNU GPL version 3"

; A shared folder (VST3, VST3 Presets, the VST 2 folder, the program folder's parent) is
; removed on uninstall only if this installer made it, and then only once it is empty. The
; registry keeps the outermost folder made for it, so made parents go as well.
!macro SharedFolder DIR FLAG
    StrCpy $2 "${DIR}"
    StrCpy $1 ""
    ${Do}
        ${If} $2 == ""
        ${OrIf} ${FileExists} "$2\*.*"
            ${Break}
        ${EndIf}
        StrCpy $1 $2
        ${GetParent} $2 $2
    ${Loop}
    ${If} $1 != ""
        CreateDirectory "${DIR}"
        WriteRegStr HKLM "${APP_KEY}" "${FLAG}" $1
    ${EndIf}
!macroend

!macro RemoveSharedFolder UN DIR FLAG
    ReadRegStr $1 HKLM "${APP_KEY}" "${FLAG}"
    ${If} $1 != ""
        StrCpy $2 "${DIR}"
        ${Do}
            RMDir $2
            ${If} $2 == $1
                ${Break}
            ${EndIf}
            ${${UN}GetParent} $2 $2
        ${LoopUntil} $2 == ""
    ${EndIf}
!macroend

!macro UnselectIfAsked OPTION SECTION
    ClearErrors
    ${GetOptions} $R0 "${OPTION}" $R1
    ${IfNot} ${Errors}
        !insertmacro UnselectSection ${SECTION}
    ${EndIf}
!macroend

Section "-Program folder's parent"
    ; Before any section puts files under it.
    ${GetParent} "$INSTDIR" $0
    !insertmacro SharedFolder "$0" "MadeProgramParentFolder"
SectionEnd

Section "VST3 plug-in" SecVst3
    SetShellVarContext all
    !insertmacro SharedFolder "$COMMONFILES64\VST3" "MadeVst3Folder"
    !include "${GENERATED}/install-vst3.nsh"
    !insertmacro SharedFolder "$APPDATA\VST3 Presets" "MadeVst3PresetFolder"
    !include "${GENERATED}/install-vst3-presets.nsh"
SectionEnd

Section "VST 2 plug-in" SecVst2
    ; Installed again into another folder: the library moves, it is not left behind.
    ReadRegStr $0 HKLM "${APP_KEY}" "Vst2Dir"
    ${If} $0 != ""
    ${AndIf} $0 != $Vst2Dir
        Delete "$0\Corvane.dll"
        !insertmacro RemoveSharedFolder "" "$0" "MadeVst2Folder"
        DeleteRegValue HKLM "${APP_KEY}" "MadeVst2Folder"
    ${EndIf}
    !insertmacro SharedFolder "$Vst2Dir" "MadeVst2Folder"
    SetOutPath "$Vst2Dir"
    File "${STAGE}/Corvane.dll"
    ; The uninstaller finds the library where the user chose to put it.
    WriteRegStr HKLM "${APP_KEY}" "Vst2Dir" "$Vst2Dir"
SectionEnd

Section "Standalone" SecStandalone
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "${STAGE}/Corvane.exe"
    CreateShortCut "$SMPROGRAMS\Corvane.lnk" "$INSTDIR\Corvane.exe"
SectionEnd

Section "corvane-render" SecRenderer
    SetOutPath "$INSTDIR"
    File "${STAGE}/corvane-render.exe"
SectionEnd

Section "-Factory presets, licences and uninstaller"
    SetShellVarContext all
    ; The folder the preset menu reads; User and Designer beside it are the user's.
    !include "${GENERATED}/install-presets.nsh"

    SetOutPath "$INSTDIR"
    File "${STAGE}/LICENSE.txt"
    File "${STAGE}/LeagueSpartan-OFL.txt"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    WriteRegStr HKLM "${APP_KEY}" "InstallDir" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Corvane ${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Orrery Audio"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecVst3} "Corvane.vst3 in the common VST3 folder, and its presets for VST3 hosts."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecVst2} "Corvane.dll in a VST 2 folder you choose next."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecStandalone} "Corvane as a program of its own, with a Start menu entry."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecRenderer} "corvane-render.exe: renders audio files through Corvane from a command prompt."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "Corvane needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64

    ; The folder of a previous install, else the one VST 2 hosts agree on, else our default.
    ReadRegStr $Vst2Dir HKLM "${APP_KEY}" "Vst2Dir"
    ${If} $Vst2Dir == ""
        ReadRegStr $Vst2Dir HKLM "Software\VST" "VSTPluginsPath"
    ${EndIf}
    ${If} $Vst2Dir == ""
        StrCpy $Vst2Dir "$PROGRAMFILES64\VSTPlugins"
    ${EndIf}

    ${GetParameters} $R0
    ; A launcher that quotes the whole argument ("/VST2DIR=C:\a b") means the same as cmd's
    ; /VST2DIR="C:\a b", the form GetOptions reads.
    ${WordReplace} $R0 '"/VST2DIR=' '/VST2DIR="' "+" $R0
    ClearErrors
    ${GetOptions} $R0 "/VST2DIR=" $R1
    ${IfNot} ${Errors}
        StrCpy $Vst2Dir $R1
    ${EndIf}
    !insertmacro UnselectIfAsked "/NOVST2" ${SecVst2}
    !insertmacro UnselectIfAsked "/NOVST3" ${SecVst3}
    !insertmacro UnselectIfAsked "/NOSTANDALONE" ${SecStandalone}
    !insertmacro UnselectIfAsked "/NORENDERER" ${SecRenderer}
FunctionEnd

Function SkipProgramFolder
    ${IfNot} ${SectionIsSelected} ${SecStandalone}
    ${AndIfNot} ${SectionIsSelected} ${SecRenderer}
        ; Only the uninstaller and licences would go there: the default place will do.
        Abort
    ${EndIf}
FunctionEnd

Function SkipVst2Folder
    ${IfNot} ${SectionIsSelected} ${SecVst2}
        Abort
    ${EndIf}
FunctionEnd

Section "Uninstall"
    SetShellVarContext all
    SetRegView 64

    ReadRegStr $0 HKLM "${APP_KEY}" "Vst2Dir"
    ${If} $0 != ""
        Delete "$0\Corvane.dll"
        !insertmacro RemoveSharedFolder un. "$0" "MadeVst2Folder"
    ${EndIf}

    !include "${GENERATED}/uninstall-vst3.nsh"
    !insertmacro RemoveSharedFolder un. "$COMMONFILES64\VST3" "MadeVst3Folder"
    !include "${GENERATED}/uninstall-vst3-presets.nsh"
    RMDir "$APPDATA\VST3 Presets\Orrery Audio"
    !insertmacro RemoveSharedFolder un. "$APPDATA\VST3 Presets" "MadeVst3PresetFolder"

    ; The factory files by name, then folders only if empty: the User and Designer folders
    ; and anything the user put beside the presets stay.
    !include "${GENERATED}/uninstall-presets.nsh"
    RMDir "$APPDATA\Orrery Audio\Corvane\Presets"
    RMDir "$APPDATA\Orrery Audio\Corvane"
    RMDir "$APPDATA\Orrery Audio"

    Delete "$SMPROGRAMS\Corvane.lnk"
    Delete "$INSTDIR\Corvane.exe"
    Delete "$INSTDIR\corvane-render.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\LeagueSpartan-OFL.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    ${un.GetParent} "$INSTDIR" $0
    !insertmacro RemoveSharedFolder un. "$0" "MadeProgramParentFolder"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "${APP_KEY}"
    DeleteRegKey /ifempty HKLM "Software\Orrery Audio"
SectionEnd
