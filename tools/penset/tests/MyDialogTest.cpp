// The pen-tray dialog in a temporary install folder: what it shows, and what OK, Yes and No do to
// the configuration file and the control channel.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/radiobut.h>

#include <memory>
#include <string>
#include <vector>

#include "ConfigXML.h"
#include "ControlClient.h"
#include "ControlDriver.h"
#include "EventPump.h"
#include "FakeIpcServer.h"
#include "MyDialog.h"
#include "TempDir.h"

namespace {

// Destroy() of a top-level window queues it for deletion at the next idle time.
bool Destroyed(wxWindow* window) { return wxPendingDelete.Member(window); }

// Replaces the modal question with a fixed answer, since a real message box would wait for a user
// and block the test. The counter shows whether the question was asked at all.
class AnsweringDialog : public MyDialog {
 public:
  AnsweringDialog(const std::string& style, bool answer) : MyDialog(nullptr, style), m_bAnswer(answer) {}
  int asked = 0;

 protected:
  bool ConfirmSave() override {
    ++asked;
    return m_bAnswer;
  }

 private:
  bool m_bAnswer;
};

// Runs the dialog in a temporary folder that stands for the install folder. A test writes the
// configuration first, then calls Open, because the dialog reads the file in its constructor.
class PenDialog : public testing::Test {
 protected:
  void SetUp() override {
    // This is a static setting shared by the whole process, so TearDown has to set the usual
    // values again for later tests.
    CConfigXML::SetOpenRetry(1, 0);
    ASSERT_NE(getcwd(m_OldDir, sizeof m_OldDir), nullptr);
    ASSERT_EQ(chdir(m_Dir.Path().c_str()), 0);
    // The dialog loads its icon and pictures from "Res/..." in the current folder, so the link
    // makes the staged ones reachable from here.
    ASSERT_EQ(symlink(BOARD_STAGE_RES, "Res"), 0);
  }
  void TearDown() override {
    // A dialog already queued for deletion must not be destroyed a second time.
    if (m_pDialog && !Destroyed(m_pDialog)) m_pDialog->Destroy();
    // Deletes the queued dialog now, so that it does not live on into the next test.
    wxTheApp->ProcessIdle();
    PumpFor(10);
    ASSERT_EQ(chdir(m_OldDir), 0);
    CConfigXML::SetOpenRetry(15, 200);
  }

  std::string WriteConfig(const std::string& etpanset, int port = 4869) {
    // The text is kept in m_Text so that a test can compare the file with it character by
    // character. The section has the same name as the style Open passes; otherwise the dialog
    // would not find the attributes.
    m_Text = "<BoardDriver><Global><port num=\"" + std::to_string(port) +
             "\"/><CurrentRun TYPE=\"ZynBoardWorkETPD\"/></Global><ZynBoardWorkETPD>" + etpanset +
             "</ZynBoardWorkETPD></BoardDriver>\n";
    return m_Dir.Write("Config/config.xml", m_Text);
  }
  std::string FileText() { return ReadFileText(m_Dir.File("Config/config.xml")); }

  void Open(bool answer) {
    m_pDialog = new AnsweringDialog("ZynBoardWorkETPD", answer);
    m_pDialog->Show();
  }
  template <class T>
  T* Control(int id) {
    return FindControl<T>(m_pDialog, id);
  }
  void Send(wxEventType type, int id, int value = 0) { SendCommand(m_pDialog, type, id, value); }
  void Choose(int comboId, int position) {
    // SetSelection alone sends no event, and the dialog takes the new value from the event, so
    // both steps are needed to act like a user.
    Control<wxBitmapComboBox>(comboId)->SetSelection(position);
    Send(wxEVT_COMBOBOX, comboId, position);
  }

  TempDir m_Dir;
  std::string m_Text;
  // The toolkit deletes the window, not the fixture. A test that lets this happen early must reset
  // or replace the pointer, or TearDown would use a dead one.
  AnsweringDialog* m_pDialog = nullptr;
  char m_OldDir[4096] = {};
};

TEST_F(PenDialog, DefaultSettingDisablesCombosButShowsStoredActions) {
  WriteConfig("<ETPANSET Is_Default=\"1\" FRONT=\"5\" BACK=\"6\"/>");
  Open(true);
  EXPECT_TRUE(Control<wxRadioButton>(MyDialog::ID_DEFAULT)->GetValue());
  EXPECT_FALSE(Control<wxRadioButton>(MyDialog::ID_CUSTOM)->GetValue());
  EXPECT_FALSE(Control<wxBitmapComboBox>(MyDialog::ID_FRONT)->IsEnabled());
  EXPECT_FALSE(Control<wxBitmapComboBox>(MyDialog::ID_BACK)->IsEnabled());
  // The default choice disables the lists but does not clear them: the stored 5 and 6 stay
  // visible.
  EXPECT_EQ(Control<wxBitmapComboBox>(MyDialog::ID_FRONT)->GetSelection(), 5);
  EXPECT_EQ(Control<wxBitmapComboBox>(MyDialog::ID_BACK)->GetSelection(), 6);
  EXPECT_EQ(Control<wxBitmapComboBox>(MyDialog::ID_FRONT)->GetCount(), 7u);
  // Position 6 is the last of the seven actions, so its picture also shows that no entry was lost
  // on the way.
  EXPECT_TRUE(Control<wxBitmapComboBox>(MyDialog::ID_FRONT)->GetItemBitmap(6).IsOk()) << "Eraser.bmp";
  EXPECT_EQ(m_pDialog->GetIcons().GetIconCount(), 1u) << "Res/ETPanSet.png did not load";
  // The radio buttons switch the combo boxes.
  Send(wxEVT_RADIOBUTTON, MyDialog::ID_CUSTOM);
  EXPECT_TRUE(Control<wxBitmapComboBox>(MyDialog::ID_FRONT)->IsEnabled());
  EXPECT_EQ(m_pDialog->Values().isDefault, 0);
  Send(wxEVT_RADIOBUTTON, MyDialog::ID_DEFAULT);
  EXPECT_FALSE(Control<wxBitmapComboBox>(MyDialog::ID_BACK)->IsEnabled());
  EXPECT_EQ(m_pDialog->Values().isDefault, 1);
}

TEST_F(PenDialog, OkThenNoLeavesFileUntouchedAndDialogOpen) {
  WriteConfig("<ETPANSET Is_Default=\"1\" FRONT=\"0\" BACK=\"0\"/>");
  Open(false);
  Send(wxEVT_RADIOBUTTON, MyDialog::ID_CUSTOM);
  Choose(MyDialog::ID_FRONT, 3);
  Send(wxEVT_BUTTON, MyDialog::ID_OK);
  EXPECT_EQ(m_pDialog->asked, 1);
  // The choices above changed the values in memory, so an equal file proves that nothing is
  // written before the Yes.
  EXPECT_EQ(FileText(), m_Text);
  EXPECT_FALSE(Destroyed(m_pDialog));
  EXPECT_TRUE(m_pDialog->IsShown());
}

TEST_F(PenDialog, OkThenYesWritesFileThenAsksServerToReload) {
  // The server has to exist first, because its port goes into the configuration written next.
  FakeIpcServer server;
  ASSERT_TRUE(server.Listening());
  WriteConfig("<ETPANSET Is_Default=\"1\" FRONT=\"0\" BACK=\"0\"/>", server.Port());
  Open(true);
  std::unique_ptr<MyClient> client;
  ASSERT_TRUE(ConnectToServer("PENSET", client));
  m_pDialog->SetClient(std::move(client), true);

  Send(wxEVT_RADIOBUTTON, MyDialog::ID_CUSTOM);
  Choose(MyDialog::ID_FRONT, 3);  // 下一页
  Choose(MyDialog::ID_BACK, 2);   // 上一页
  Send(wxEVT_BUTTON, MyDialog::ID_OK);
  const std::string text = FileText();
  EXPECT_NE(text.find("Is_Default=\"0\""), std::string::npos) << text;
  EXPECT_NE(text.find("FRONT=\"3\""), std::string::npos) << text;
  EXPECT_NE(text.find("BACK=\"2\""), std::string::npos) << text;
  EXPECT_TRUE(Destroyed(m_pDialog));
  wxTheApp->ProcessIdle();  // deletes the dialog and with it the client
  // The dialog is gone after the idle step; the null pointer keeps TearDown away from it.
  m_pDialog = nullptr;
  // Exactly one start and then the disconnect, which comes from deleting the client along with the
  // dialog.
  const std::vector<std::string> expected = {"connect:PENSET", "start:PENSET", "disconnect"};
  // The messages arrive through the event loop, so the log is polled instead of read once.
  EXPECT_TRUE(PumpUntil([&] { return server.Log() == expected; })) << server.Log().size();
}

TEST_F(PenDialog, StoredIndexOutsideListShowsNothingAndIsKept) {
  WriteConfig("<ETPANSET Is_Default=\"0\" FRONT=\"9\" BACK=\"2\"/>");
  Open(true);
  // Index 9 lies past the last position 6, so the list shows no selection, yet the value must
  // survive the save below.
  EXPECT_EQ(Control<wxBitmapComboBox>(MyDialog::ID_FRONT)->GetSelection(), wxNOT_FOUND);
  EXPECT_EQ(Control<wxBitmapComboBox>(MyDialog::ID_BACK)->GetSelection(), 2);
  // Only the back button is changed, so a 9 still in the file shows that saving uses the stored
  // value and not the empty selection.
  Choose(MyDialog::ID_BACK, 4);
  Send(wxEVT_BUTTON, MyDialog::ID_OK);  // no client: the file is written, nothing is sent
  const std::string text = FileText();
  EXPECT_NE(text.find("FRONT=\"9\""), std::string::npos) << text;
  EXPECT_NE(text.find("BACK=\"4\""), std::string::npos) << text;
}

TEST_F(PenDialog, CancelAndServerLossCloseWithoutWriting) {
  WriteConfig("<ETPANSET Is_Default=\"1\" FRONT=\"0\" BACK=\"0\"/>");
  Open(true);
  Send(wxEVT_RADIOBUTTON, MyDialog::ID_CUSTOM);
  Send(wxEVT_BUTTON, MyDialog::ID_CANCEL);
  EXPECT_TRUE(Destroyed(m_pDialog));
  EXPECT_EQ(m_pDialog->asked, 0);
  // Deletes the first dialog before Open puts a second one into m_pDialog.
  wxTheApp->ProcessIdle();
  Open(true);
  Send(wxEVT_RADIOBUTTON, MyDialog::ID_CUSTOM);
  // Called directly in place of a real disconnect. The unsaved custom choice must be dropped, as
  // the comparison with m_Text shows.
  m_pDialog->OnServerGone();
  EXPECT_TRUE(Destroyed(m_pDialog));
  EXPECT_EQ(FileText(), m_Text);
}

TEST_F(PenDialog, ASaveThatFailsIsToldSendsNothingAndTheDialogStays) {
  FakeIpcServer server;
  WriteConfig("<ETPANSET Is_Default=\"1\" FRONT=\"0\" BACK=\"0\"/>", server.Port());
  Open(true);
  // The failure message would otherwise open a modal box and block the test; in quiet mode it is
  // only kept in LastMessage.
  m_pDialog->SetQuiet(true);
  std::unique_ptr<MyClient> client;
  ASSERT_TRUE(ConnectToServer("PENSET", client));
  m_pDialog->SetClient(std::move(client), true);
  // A configuration that cannot be written (even by root): a folder where the file was.
  ASSERT_EQ(unlink(m_Dir.File("Config/config.xml").c_str()), 0);
  // The swap comes after Open and the connection, so loading still works and only the save meets
  // the folder.
  ASSERT_EQ(mkdir(m_Dir.File("Config/config.xml").c_str(), 0755), 0);
  Send(wxEVT_RADIOBUTTON, MyDialog::ID_CUSTOM);
  Send(wxEVT_BUTTON, MyDialog::ID_OK);
  EXPECT_FALSE(Destroyed(m_pDialog));
  EXPECT_NE(m_pDialog->LastMessage().Find(wxString::FromUTF8("设置没有保存")), wxNOT_FOUND)
      << m_pDialog->LastMessage().utf8_string();
  // Gives a wrongly sent message time to arrive; without the wait the log check could pass too
  // early.
  PumpFor(50);
  EXPECT_EQ(server.Log(), (std::vector<std::string>{"connect:PENSET"}));  // no reload asked for
}

}  // namespace
