; Kiln Viewer for Windows: an installer made from a staged build
; (docs/windows.md). Inno Setup 6.3 or later:
;   iscc /DStageDir=C:\src\kiln\build-windows-msvc\stage /DAppVersion=1.0.0 packaging\windows\kilnviewer.iss
#ifndef StageDir
  #define StageDir "..\..\build-windows-msvc\stage"
#endif
#ifndef AppVersion
  #define AppVersion "1.0.0"
#endif

[Setup]
; The same id for every version, so that a new one replaces the old.
AppId={{8BEC6640-D981-4434-8AA7-99CFD1E9BDEF}
AppName=Kiln Viewer
AppVersion={#AppVersion}
AppPublisher=Veskworks
AppPublisherURL=https://kilnviewer.example.org
DefaultDirName={autopf}\Kiln Viewer
DisableProgramGroupPage=yes
ArchitecturesAllowed=x64compatible
ArchitecturesInstallIn64BitMode=x64compatible
PrivilegesRequiredOverridesAllowed=dialog
ChangesAssociations=yes
UninstallDisplayIcon={app}\bin\kilnviewer.exe
OutputDir=.
OutputBaseFilename=kilnviewer-{#AppVersion}-setup
Compression=lzma2
SolidCompression=yes
WizardStyle=modern

[Languages]
Name: "russian"; MessagesFile: "compiler:Languages\Russian.isl"
Name: "english"; MessagesFile: "compiler:Default.isl"

[Files]
; bin\ holds the programs, the Qt libraries and plugins windeployqt put beside
; them, and the SQLite and zlib libraries from vcpkg.
Source: "{#StageDir}\*"; DestDir: "{app}"; Flags: recursesubdirs ignoreversion

[Icons]
Name: "{autoprograms}\Kiln Viewer"; Filename: "{app}\bin\kilnviewer.exe"

[Registry]
; The same keys and values the viewer writes at every start, so the two never
; make a second "Open with" entry; the uninstaller takes them away.
Root: HKA; Subkey: "Software\Classes\.veskrep"; ValueType: string; ValueName: ""; ValueData: "veskrepfile"; Flags: uninsdeletevalue
Root: HKA; Subkey: "Software\Classes\veskrepfile"; Flags: uninsdeletekey
Root: HKA; Subkey: "Software\Classes\veskrepfile\DefaultIcon"; ValueType: string; ValueName: ""; ValueData: "{app}\bin\kilnviewer.exe,0"
Root: HKA; Subkey: "Software\Classes\veskrepfile\shell\open\command"; ValueType: string; ValueName: ""; ValueData: """{app}\bin\kilnviewer.exe"" ""%1"""

[Run]
Filename: "{app}\bin\kilnviewer.exe"; Description: "{cm:LaunchProgram,Kiln Viewer}"; Flags: nowait postinstall skipifsilent
