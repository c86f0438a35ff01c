#include "ToolSupport.h"

#include <cstdlib>
#include <string>

#include <wx/eventfilter.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "InstallPaths.h"
#include "Log.h"

namespace toolsupport {

namespace {
void LogAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
               const wxString& msg) {
  zlog::Error("assert failed %s:%d %s: %s %s", static_cast<const char*>(file.utf8_str()), line,
              static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
              static_cast<const char*>(msg.utf8_str()));
}
}  // namespace

void InstallAssertHandler() { wxSetAssertHandler(LogAssert); }

bool EnterInstallDir() {
  const std::string dir = paths::InstallDir();
  if (wxSetWorkingDirectory(wxString::FromUTF8(dir.c_str()))) return true;
  zlog::Error("cannot enter the install folder %s", dir.c_str());
  return false;
}

bool TryLanguage(std::unique_ptr<wxLocale>& locale, int language, const char* traceLabel) {
  locale.reset();
  zlog::Out("%s%d\n", traceLabel, language);
  {
    // A language whose C library locale is not installed only loses number formats and the
    // toolkit's own catalog; the warning would otherwise pop up as a message box.
    wxLogNull quiet;
    locale = std::make_unique<wxLocale>();
    locale->Init(language, wxLOCALE_LOAD_DEFAULT);
  }
  // Our own translations do not depend on the C library locale.
  if (!wxTranslations::Get()) wxTranslations::Set(new wxTranslations);
  wxTranslations* translations = wxTranslations::Get();
  translations->SetLanguage(static_cast<wxLanguage>(language));
  wxFileTranslationsLoader::AddCatalogLookupPathPrefix("LANG");
  // msgids are Chinese: for a Chinese language the source texts are the translation.
  if (translations->AddCatalog(CatalogName(), wxLANGUAGE_CHINESE_SIMPLIFIED)) return true;
  return translations->AddCatalog(FallbackCatalogName(), wxLANGUAGE_CHINESE_SIMPLIFIED);
}

int SystemLanguage() {
  const int known = wxLocale::GetSystemLanguage();
  if (known != wxLANGUAGE_UNKNOWN) return known;
  // The toolkit only recognises languages whose C library locale is installed; the catalog does
  // not need that, so read the usual variables ourselves ("zh_CN.UTF-8" -> zh_CN).
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(name);
    if (!value || !*value) continue;
    wxString tag = wxString::FromUTF8(value).BeforeFirst('.').BeforeFirst('@');
    const wxLanguageInfo* info = wxLocale::FindLanguageInfo(tag);
    return info ? info->Language : static_cast<int>(wxLANGUAGE_UNKNOWN);
  }
  return wxLANGUAGE_UNKNOWN;
}

int SetupLocale(std::unique_ptr<wxLocale>& locale, const char* traceLabel) {
  const int system = SystemLanguage();
  if (system != wxLANGUAGE_UNKNOWN && TryLanguage(locale, system, traceLabel)) return system;
  if (TryLanguage(locale, wxLANGUAGE_ENGLISH_US, traceLabel)) return wxLANGUAGE_ENGLISH_US;
  return wxLANGUAGE_UNKNOWN;
}

bool IsInfoHotKey(int keyCode, int modifiers) {
  return modifiers == (wxMOD_CONTROL | wxMOD_ALT) && keyCode == 73;
}

wxString InfoText() { return "https://www.tavix-board.example/support"; }

namespace {
// Under the "Keys" trace: which keys and focus moves reach the toolkit's event handling, so that
// a key pressed but never acted on can be told from one that never arrived.
void TraceInput(const wxEvent& event) {
  if (!zlog::IsMaskEnabled("Keys")) return;
  const wxEventType type = event.GetEventType();
  const bool key = type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN;
  if (!key && type != wxEVT_SET_FOCUS) return;
  const wxWindow* target = wxDynamicCast(event.GetEventObject(), wxWindow);
  const std::string cls = target ? wxString(target->GetClassInfo()->GetClassName()).ToStdString() : "-";
  if (key)
    zlog::Trace("Keys", "%s %d to %s", type == wxEVT_CHAR_HOOK ? "key (hook)" : "key",
                static_cast<const wxKeyEvent&>(event).GetKeyCode(), cls.c_str());
  else
    zlog::Trace("Keys", "focus to %s", cls.c_str());
}
}  // namespace

int FilterInfoHotKey(wxEvent& event) {
  TraceInput(event);
  if (event.GetEventType() != wxEVT_KEY_DOWN) return wxEventFilter::Event_Skip;
  const wxKeyEvent& key = static_cast<const wxKeyEvent&>(event);
  if (!IsInfoHotKey(key.GetKeyCode(), key.GetModifiers())) return wxEventFilter::Event_Skip;
  wxMessageBox(InfoText(), "Message", wxOK | wxICON_INFORMATION | wxCENTRE);
  return wxEventFilter::Event_Processed;
}

void CentreOn(wxWindow* window, int x, int y, int width, int height) {
  if (!window) return;
  if (width <= 0 || height <= 0) {
    window->Centre();
    return;
  }
  const wxSize size = window->GetSize();
  window->Move(x + (width - size.x) / 2, y + (height - size.y) / 2);
}

void ShowAlreadyRunning() {
  wxMessageBox(TR("已有一个相同的实例在运行中"), "Message", wxOK | wxCENTRE);
}

}  // namespace toolsupport
