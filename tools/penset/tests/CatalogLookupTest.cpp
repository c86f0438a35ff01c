// The English catalog as the tools find it in the staged install tree: language from the
// environment without an installed C library locale, Chinese needing no catalog, the fallback
// catalog name, and English for a language without a catalog.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/init.h>
#include <wx/translation.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "ToolSupport.h"

namespace {

// Each test runs inside the staged install folder with the language chosen through LANG alone, and
// returns to the old folder afterwards.
class CatalogLookup : public testing::Test {
 protected:
  // The toolkit is started once for the whole suite, so the tests share it and each brings only
  // its own locale.
  static void SetUpTestSuite() { s_pInit = new wxInitializer; }
  static void TearDownTestSuite() {
    delete s_pInit;
    s_pInit = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(getcwd(m_OldDir, sizeof m_OldDir), nullptr);
    ASSERT_EQ(chdir(BOARD_STAGE_DIR), 0);
    // LC_ALL and LC_MESSAGES rank above LANG; left set, they would override the language each case
    // chooses.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
  }
  void TearDown() override {
    // The locale goes while the toolkit is still running, before TearDownTestSuite shuts it down.
    m_pLocale.reset();
    ASSERT_EQ(chdir(m_OldDir), 0);
  }
  static wxString Ok() { return TR("确定"); }

  std::unique_ptr<wxLocale> m_pLocale;
  char m_OldDir[4096] = {};
  static wxInitializer* s_pInit;
};
wxInitializer* CatalogLookup::s_pInit = nullptr;

TEST_F(CatalogLookup, SystemLanguageComesFromTheEnvironment) {
  const std::pair<const char*, int> cases[] = {{"en_US.UTF-8", wxLANGUAGE_ENGLISH_US},
                                               {"zh_CN.UTF-8", wxLANGUAGE_CHINESE_CHINA},
                                               {"de_DE.UTF-8", wxLANGUAGE_GERMAN_GERMANY}};
  for (const auto& [lang, expected] : cases) {
    // The last argument 1 replaces a value already there; with 0 the first language would stay for
    // every case.
    setenv("LANG", lang, 1);
    EXPECT_EQ(toolsupport::SystemLanguage(), expected) << lang;
  }
}

TEST_F(CatalogLookup, EnglishAndChineseAndFallbackToEnglish) {
  struct Case {
    const char* lang;
    int language;
    const char* ok;
  } const cases[] = {{"en_US.UTF-8", wxLANGUAGE_ENGLISH_US, "OK"},
                     {"zh_CN.UTF-8", wxLANGUAGE_CHINESE_CHINA, "确定"},
                     {"de_DE.UTF-8", wxLANGUAGE_ENGLISH_US, "OK"}};  // no German catalog
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    setenv("LANG", c.lang, 1);
    // The same pointer serves all cases, so this also covers changing from one language to the
    // next.
    EXPECT_EQ(toolsupport::SetupLocale(m_pLocale, "ll "), c.language);
    EXPECT_EQ(Ok(), wxString::FromUTF8(c.ok));
    // The source texts are themselves Chinese, so Chinese shows them unchanged, while English
    // needs a translation.
    EXPECT_EQ(TR("保存并退出？"), c.language == wxLANGUAGE_ENGLISH_US ? wxString("Save and exit?")
                                                                 : wxString::FromUTF8("保存并退出？"));
  }
}

TEST_F(CatalogLookup, FallbackCatalogNameIsFoundForEnglish) {
  setenv("LANG", "en_US.UTF-8", 1);
  toolsupport::SetupLocale(m_pLocale, "ll ");
  auto* translations = new wxTranslations;
  // The toolkit takes ownership and drops the translations SetupLocale installed, so the "OK"
  // below can come only from the fallback catalog.
  wxTranslations::Set(translations);
  translations->SetLanguage(wxLANGUAGE_ENGLISH_US);
  // The second argument is the language of the source texts. Left at its English default, the
  // toolkit would consider English already served and need no catalog.
  ASSERT_TRUE(translations->AddCatalog(toolsupport::FallbackCatalogName(), wxLANGUAGE_CHINESE_SIMPLIFIED));
  EXPECT_EQ(Ok(), "OK");
}

}  // namespace
