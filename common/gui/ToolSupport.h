// Start-up pieces shared by the four programs: working directory, assert handler,
// translations, the Ctrl+Alt+I information key and the single-instance message.
#pragma once

#include <memory>

#include <wx/event.h>
#include <wx/intl.h>
#include <wx/string.h>

class wxWindow;

// A translated user-visible text. Source texts are Chinese UTF-8 literals: converting them
// through the C locale would give an empty string, so they are always taken as UTF-8.
#define TR(text) wxGetTranslation(wxString::FromUTF8(text))

namespace toolsupport {

// The catalog of all four programs and its fallback, below the search prefix "LANG".
inline const char* CatalogName() { return "BoardDriver"; }
inline const char* FallbackCatalogName() { return "en_US/BoardDriver"; }

// A failed wx assert is logged and the program carries on (no modal assert dialog).
void InstallAssertHandler();

// Makes the install folder (paths::InstallDir()) the working directory; false if it cannot.
bool EnterInstallDir();

// The system language, then US English: each attempt makes a new locale (its failure to set the
// C library locale is silent), looks below "LANG" for "BoardDriver", else "en_US/BoardDriver".
// The source texts are Chinese, so a Chinese system language needs no catalog.
// Returns the language whose catalog was found (wxLANGUAGE_UNKNOWN when none was).
int SetupLocale(std::unique_ptr<wxLocale>& locale, const char* traceLabel);
// The language of LC_ALL / LC_MESSAGES / LANG, also when its C library locale is not installed.
int SystemLanguage();
// One attempt, for tests and for SetupLocale.
bool TryLanguage(std::unique_ptr<wxLocale>& locale, int language, const char* traceLabel);

// Ctrl+Alt (no other modifier) and the key code 73 ("I").
bool IsInfoHotKey(int keyCode, int modifiers);
// For wxApp::FilterEvent: shows the information message on the hot key and returns
// wxEventFilter::Event_Processed; otherwise Event_Skip.
int FilterInfoHotKey(wxEvent& event);
// The text of the information message.
wxString InfoText();

// Places the window in the middle of the area (a monitor; whole-screen coordinates); an empty
// area centres it on the screen.
void CentreOn(wxWindow* window, int x, int y, int width, int height);
template <typename R>
void CentreOn(wxWindow* window, const R& area) { CentreOn(window, area.x, area.y, area.width, area.height); }

// "已有一个相同的实例在运行中", captioned "Message", centred.
void ShowAlreadyRunning();

}  // namespace toolsupport
