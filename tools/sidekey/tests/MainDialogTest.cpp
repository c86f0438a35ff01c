// The side-key dialog and learning window against a hand-written control server, in a temporary
// install folder with the generated pictures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ConfigXML.h"
#include "ControlClient.h"
#include "ControlDriver.h"
#include "EventPump.h"
#include "FakeIpcServer.h"
#include "MainDialog.h"
#include "SideKeyPanel.h"
#include "SideKeyWin.h"
#include "TempDir.h"

namespace {

using Log = std::vector<std::string>;

// wxWidgets puts a destroyed top-level window on this list and deletes it at the next idle
// processing. Until then its pointer may still be used, so a test can ask right after the click
// that ends the tool.
bool Destroyed(wxWindow* window) { return wxPendingDelete.Member(window); }

class SideKeyDialog : public testing::Test {
 protected:
  // The order matters: the old folder is read before the change of folder, and the link is made
  // after it, because "Res" is relative and has to land in the temporary folder.
  void SetUp() override {
    CConfigXML::SetOpenRetry(1, 0);
    ASSERT_TRUE(m_Server.Listening());
    ASSERT_NE(getcwd(m_OldDir, sizeof m_OldDir), nullptr);
    ASSERT_EQ(chdir(m_Dir.Path().c_str()), 0);
    ASSERT_EQ(symlink(BOARD_STAGE_RES, "Res"), 0);
  }
  // The dialog was given a bare pointer to the client, so ProcessIdle deletes the dialog before
  // the client is released. A dialog that a test has already ended is not destroyed a second time.
  void TearDown() override {
    if (m_pDialog && !Destroyed(m_pDialog)) m_pDialog->Destroy();
    wxTheApp->ProcessIdle();
    m_pClient.reset();
    PumpFor(10);
    // Members are destroyed only after TearDown, so the process has left the temporary folder
    // before m_Dir goes away.
    ASSERT_EQ(chdir(m_OldDir), 0);
    CConfigXML::SetOpenRetry(15, 200);
  }

  // Writes the configuration before connecting, because ConnectToServer is not told the port: the
  // number the server listens on is passed only through this file. A failed ASSERT here ends Open,
  // not the test that called it.
  void Open(const std::string& style, const std::string& flag) {
    m_Text = "<BoardDriver><Global><port num=\"" + std::to_string(m_Server.Port()) +
             "\"/><CurrentRun TYPE=\"" + style + "\"/></Global><" + style + ">" + flag + "</" + style +
             "></BoardDriver>\n";
    m_Dir.Write("Config/config.xml", m_Text);
    ASSERT_TRUE(ConnectToServer("SideKey", m_pClient));
    m_pDialog = new MainDialog(nullptr, "test", style, style == "ZynBoardWorkUI" ? 14 : 28, m_pClient.get());
    m_pDialog->Show();
  }
  std::string FileText() { return ReadFileText(m_Dir.File("Config/config.xml")); }
  template <class T>
  T* Control(int id) {
    return FindControl<T>(m_pDialog, id);
  }
  void Send(wxEventType type, int id, int value = 0) { SendCommand(m_pDialog, type, id, value); }
  // SetValue changes the box without sending an event, so the event is sent by hand afterwards, as
  // a click would do both.
  void Tick(bool on) {
    Control<wxCheckBox>(MainDialog::ID_ENABLE)->SetValue(on);
    Send(wxEVT_CHECKBOX, MainDialog::ID_ENABLE, on ? 1 : 0);
  }
  // Requests arrive from the other end of a connection, so this waits up to 3 seconds. The whole
  // log is compared, order included: an unexpected earlier request makes it fail.
  bool ServerSaw(const Log& expected) {
    return PumpUntil([&] { return m_Server.Log() == expected; }, 3000);
  }

  FakeIpcServer m_Server;
  TempDir m_Dir;
  std::string m_Text;
  std::unique_ptr<MyClient> m_pClient;
  // Not owned here: wxWidgets deletes the dialog, after which this pointer must not be used.
  MainDialog* m_pDialog = nullptr;
  char m_OldDir[4096] = {};
};

TEST_F(SideKeyDialog, CheckBoxSwitchesTheSetupButton) {
  Open("ZynBoardWorkETPD", "<Flag Enable_Soft_Sidekey=\"0\"/>");
  auto* setup = Control<wxButton>(MainDialog::ID_SETUP);
  EXPECT_FALSE(Control<wxCheckBox>(MainDialog::ID_ENABLE)->GetValue());
  EXPECT_FALSE(setup->IsEnabled());
  Tick(true);
  EXPECT_TRUE(setup->IsEnabled());
  Tick(false);
  EXPECT_FALSE(setup->IsEnabled());
  EXPECT_EQ(Control<wxRadioButton>(MainDialog::ID_ERASER), nullptr) << "pen keys only for IRX";
  EXPECT_TRUE(m_pDialog->GetIcon().IsOk()) << "Res/Sidekey.ico (XPM) did not load";
}

// The box goes from 1 to 0 and back to 1, so OK has to compare with the stored value, not just
// note that something was clicked.
TEST_F(SideKeyDialog, OkWithoutChangeWritesAndSendsNothing) {
  Open("ZynBoardWorkETPD", "<Flag Enable_Soft_Sidekey=\"1\"/>");
  EXPECT_TRUE(Control<wxButton>(MainDialog::ID_SETUP)->IsEnabled());
  Tick(false);
  Tick(true);  // back to the stored value
  Send(wxEVT_BUTTON, MainDialog::ID_OK);
  EXPECT_TRUE(Destroyed(m_pDialog));
  EXPECT_EQ(FileText(), m_Text);
  // The disconnect closes the log: a request sent by OK would stand before it and break the
  // comparison.
  m_pClient->Disconnect();
  EXPECT_TRUE(ServerSaw({"connect:SideKey", "disconnect"}));
}

// A stored bKeyPen of 1 selects the eraser, and choosing the blue pen stores 0. The enable flag
// stays 0, which shows that the pen choice alone is enough for a save and for the start and stop
// pair with -1.
TEST_F(SideKeyDialog, IrxPenKeyChoiceIsSavedAndAnnounced) {
  Open("ZynBoardWorkIRX", "<Flag Enable_Soft_Sidekey=\"0\" bKeyPen=\"1\"/>");
  ASSERT_NE(Control<wxRadioButton>(MainDialog::ID_ERASER), nullptr);
  EXPECT_TRUE(Control<wxRadioButton>(MainDialog::ID_ERASER)->GetValue());
  Send(wxEVT_RADIOBUTTON, MainDialog::ID_BLUE_PEN);
  Send(wxEVT_BUTTON, MainDialog::ID_OK);
  EXPECT_NE(FileText().find("Enable_Soft_Sidekey=\"0\" bKeyPen=\"0\""), std::string::npos) << FileText();
  EXPECT_TRUE(ServerSaw({"connect:SideKey", "start:-1", "stop:-1"}));
}

TEST_F(SideKeyDialog, SetupSavesSwitchThenLearnsAllKeysInOrder) {
  Open("ZynBoardWorkETPD", "<Flag Enable_Soft_Sidekey=\"0\" bKeyPen=\"0\"/>");
  m_pDialog->OnAdvise();  // before the learning window: ignored
  EXPECT_FALSE(Destroyed(m_pDialog));
  Tick(true);
  Send(wxEVT_BUTTON, MainDialog::ID_SETUP);
  EXPECT_NE(FileText().find("Enable_Soft_Sidekey=\"1\""), std::string::npos);
  // The changed switch is saved and announced first with the -1 pair; only then is learning
  // requested, with the key count 28.
  EXPECT_TRUE(ServerSaw({"connect:SideKey", "start:-1", "stop:-1", "start:28 err"}));
  EXPECT_FALSE(m_pDialog->IsShown());
  SideKeyWin* win = m_pDialog->LearningWindow();
  ASSERT_NE(win, nullptr);
  SideKeyPanel* panel = win->Panel();
  // Default Xvfb screen of with-xvfb.sh: 1920 x 1080.
  EXPECT_EQ(panel->KeyImage(0)->GetPosition(), wxPoint(561, 75));
  EXPECT_EQ(panel->KeyImage(2)->GetPosition(), wxPoint(561, 207));
  EXPECT_EQ(panel->KeyImage(14)->GetPosition(), wxPoint(1293, 75));
  // Key 16 is row 2 of the right column (16 - 14), so it shares the height 207 with key 2.
  EXPECT_EQ(panel->KeyImage(16)->GetPosition(), wxPoint(1293, 207));
  EXPECT_TRUE(panel->Picture(0, 2).IsOk()) << "generated pictures not found";

  // State 1 is a key still waiting, 2 the key to touch now and 3 a learned key.
  auto shows = [panel](int key, int state) {
    return panel->KeyImage(key)->GetBitmap().IsSameAs(panel->Picture(key, state));
  };
  EXPECT_TRUE(shows(0, 2));
  EXPECT_TRUE(shows(1, 1));
  // 27 advises learn keys 0 to 26 and leave key 27 as the one to touch; the 28th, sent below, ends
  // the tool.
  for (int k = 1; k <= 27; ++k) m_pDialog->OnAdvise();
  EXPECT_FALSE(Destroyed(m_pDialog));
  for (int key = 0; key < 27; ++key) EXPECT_TRUE(shows(key, 3)) << key;
  EXPECT_TRUE(shows(27, 2));
  m_pDialog->OnAdvise();
  EXPECT_TRUE(Destroyed(m_pDialog));
}

// The server could not store the learned positions: the user is told why, and the tool ends.
TEST_F(SideKeyDialog, AFailedSaveOfThePositionsIsShownAndEndsTheTool) {
  Open("ZynBoardWorkETPD", "<Flag Enable_Soft_Sidekey=\"1\"/>");
  m_pDialog->SetQuiet(true);
  Send(wxEVT_BUTTON, MainDialog::ID_SETUP);
  ASSERT_NE(m_pDialog->LearningWindow(), nullptr);
  for (int k = 1; k <= 27; ++k) m_pDialog->OnAdvise("fin");
  EXPECT_FALSE(Destroyed(m_pDialog));
  // The number after the "e" is a system error code whose text the user must see. That it equals
  // the key count is chance.
  m_pDialog->OnAdvise("e28");
  EXPECT_TRUE(Destroyed(m_pDialog));
  EXPECT_NE(m_pDialog->LastMessage().Find(wxString::FromUTF8(strerror(28))), wxNOT_FOUND)
      << m_pDialog->LastMessage().utf8_string();
  EXPECT_NE(m_pDialog->LastMessage().Find(wxString::FromUTF8("没有保存")), wxNOT_FOUND);
}

TEST_F(SideKeyDialog, UiStyleLearnsOnlyTheLeftColumn) {
  Open("ZynBoardWorkUI", "<Flag Enable_Soft_Sidekey=\"1\"/>");
  Send(wxEVT_BUTTON, MainDialog::ID_SETUP);
  // The switch is already stored as 1, so Setup has nothing to save and no -1 pair comes before
  // the start.
  EXPECT_TRUE(ServerSaw({"connect:SideKey", "start:14 err"}));
  ASSERT_NE(m_pDialog->LearningWindow(), nullptr);
  EXPECT_EQ(m_pDialog->LearningWindow()->Panel()->Progress().Count(), 14);
  EXPECT_EQ(m_pDialog->LearningWindow()->Panel()->KeyImage(13)->GetPosition(), wxPoint(561, 939));
}

TEST_F(SideKeyDialog, SetupTheServerDoesNotStartShowsAMessageInsteadOfTheLearningWindow) {
  m_Server.RefuseStarts(true);  // board-server without a board
  Open("ZynBoardWorkETPD", "<Flag Enable_Soft_Sidekey=\"1\"/>");
  m_pDialog->SetQuiet(true);
  Send(wxEVT_BUTTON, MainDialog::ID_SETUP);
  EXPECT_EQ(m_pDialog->LearningWindow(), nullptr);
  EXPECT_TRUE(m_pDialog->IsShown());
  EXPECT_NE(m_pDialog->LastMessage().Find(wxString::FromUTF8("没有连接白板")), wxNOT_FOUND)
      << m_pDialog->LastMessage().utf8_string();
}

// Both ways run in one fixture, so each round must finish its dialog and its client before Open is
// called again.
TEST_F(SideKeyDialog, TheLearningWindowIsLeftByItsCloseButtonOrAMinuteWithoutATouch) {
  for (const std::string way : {"close button", "idle"}) {
    Open("ZynBoardWorkETPD", "<Flag Enable_Soft_Sidekey=\"1\"/>");
    Send(wxEVT_BUTTON, MainDialog::ID_SETUP);
    SideKeyWin* win = m_pDialog->LearningWindow();
    ASSERT_NE(win, nullptr) << way;
    if (way == "close button") {
      // The handler is bound to the button itself, so the event is given to the button. It
      // destroys the parent of the learning window, which is why the dialog is checked below.
      wxCommandEvent click(wxEVT_BUTTON, win->CloseButton()->GetId());
      click.SetEventObject(win->CloseButton());
      win->CloseButton()->GetEventHandler()->ProcessEvent(click);
    } else {
      // Setting the limit starts the time. The two waits add up to 350 ms, more than the limit of
      // 300, but only 200 ms pass after the advise, so the window survives only if the advise
      // restarted the time.
      win->SetIdleLimitMs(300);
      PumpFor(150);
      m_pDialog->OnAdvise();  // a learned key starts the time again
      PumpFor(200);
      EXPECT_FALSE(Destroyed(m_pDialog)) << "left although a key was just learned";
      PumpUntil([&] { return Destroyed(m_pDialog); }, 3000);
    }
    EXPECT_TRUE(Destroyed(m_pDialog)) << way;
    wxTheApp->ProcessIdle();
    // ProcessIdle has deleted the dialog; with the old pointer left here, TearDown would call
    // Destroy on freed memory.
    m_pDialog = nullptr;
    m_pClient.reset();
    PumpFor(20);
  }
}

TEST_F(SideKeyDialog, ASaveThatFailsIsToldAndTheDialogStays) {
  Open("ZynBoardWorkETPD", "<Flag Enable_Soft_Sidekey=\"0\"/>");
  m_pDialog->SetQuiet(true);
  // A configuration that cannot be written (even by root): a folder where the file was.
  ASSERT_EQ(unlink(m_Dir.File("Config/config.xml").c_str()), 0);
  ASSERT_EQ(mkdir(m_Dir.File("Config/config.xml").c_str(), 0755), 0);
  // The stored value is 0, so the tick gives OK a change that it must try to write.
  Tick(true);
  Send(wxEVT_BUTTON, MainDialog::ID_OK);
  EXPECT_FALSE(Destroyed(m_pDialog));
  EXPECT_NE(m_pDialog->LastMessage().Find(wxString::FromUTF8("设置没有保存")), wxNOT_FOUND)
      << m_pDialog->LastMessage().utf8_string();
  EXPECT_EQ(m_pDialog->LearningWindow(), nullptr);
  Send(wxEVT_BUTTON, MainDialog::ID_SETUP);  // the switch cannot be saved either: no learning
  EXPECT_EQ(m_pDialog->LearningWindow(), nullptr);
}

}  // namespace
