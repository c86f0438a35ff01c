// The calibration tool's windows on a real (virtual) X screen: which choices the dialog shows,
// where the marks sit and how they change. Runs under with-xvfb.sh; the pictures come from the
// build tree's install folder.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/statbmp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <wx/button.h>

#include <wx/choice.h>

#include "EventPump.h"
#include "TempDir.h"
#include "FakeIpcServer.h"
#include "MyClient.h"
#include "OrientDialog.h"
#include "OrientPanel.h"
#include "OrientWin.h"

namespace {

// Drives the real dialog, window and panel inside one wxWidgets application that main starts
// without running its main loop. The tests call the public methods or send hand-made button
// events, then compare phases, texts, positions and mark states; where a timer matters they pump
// events for a while. Windows are heap objects: Destroy only queues a top-level window, and the
// ProcessIdle call that follows deletes it. A fake server on the local host stands in for the
// daemon where the start request or its answer matters. Failed wx assertions are printed to stderr
// here, so the run goes on without a message box.
void LogAssert(const wxString& file, int line, const wxString&, const wxString& cond,
               const wxString& msg) {
  std::fprintf(stderr, "wx assert %s:%d %s %s\n", file.utf8_str().data(), line,
               cond.utf8_str().data(), msg.utf8_str().data());
}

// Keeps the order of Radios(), so a comparison with a list checks the order of the choices as well
// as which ones are there.
std::vector<int> RadioIds(const OrientDialog& d) {
  std::vector<int> ids;
  for (wxRadioButton* r : d.Radios()) ids.push_back(r->GetId());
  return ids;
}

// For "ZynBoardWorkUI" the dialog must offer 7001 and 7002 in that order, with only 7002 switched
// on, and report 9 points before anything is clicked. That row and the last one show that the
// preselected choice need not be the first.
TEST(OrientGui, DialogShowsTheChoicesOfTheStyle) {
  const struct {
    const char* style;
    std::vector<int> ids;
    int preselectedId;
    int points;
  } cases[] = {
      {"ZynBoardWorkPSD", {7001, 7007}, 7001, 4},
      {"ZynBoardWorkLT", {7002, 7003}, 7002, 9},
      {"ZynBoardWorkUI", {7001, 7002}, 7002, 9},
      {"ZynBoardWorkETPD", {7001, 7002, 7003}, 7002, 9},
  };
  for (const auto& c : cases) {
    auto* d = new OrientDialog(c.style, nullptr);
    EXPECT_EQ(RadioIds(*d), c.ids) << c.style;
    EXPECT_EQ(d->PointCount(), c.points) << c.style;
    for (wxRadioButton* r : d->Radios())
      EXPECT_EQ(r->GetValue(), r->GetId() == c.preselectedId) << c.style << " " << r->GetId();
    // The labels survive the catalog lookup (a lost conversion gives empty labels).
    for (wxRadioButton* r : d->Radios()) EXPECT_FALSE(r->GetLabel().empty());
    // This only queues the dialog. The single ProcessIdle after the loop deletes all four.
    d->Destroy();
  }
  wxAppConsole::GetInstance()->ProcessIdle();
}

TEST(OrientGui, ChoosingARadioButtonSetsThePointCount) {
  auto* d = new OrientDialog("ZynBoardWorkETPD", nullptr);
  // The order matters: the dialog starts at 9 points, so beginning with 20 and ending with 9 makes
  // each step a real change. With 9 first, a dialog that ignored the click would pass that step.
  for (int points : {20, 4, 9}) {
    const orient::PointChoice* choice = orient::ChoiceForPoints(points);
    wxRadioButton* radio = nullptr;
    for (wxRadioButton* r : d->Radios())
      if (r->GetId() == choice->id) radio = r;
    ASSERT_NE(radio, nullptr) << points;
    // SetValue sends no event, so the one a user's click would cause is built and sent by hand
    // below. Without it the dialog's handler would not run.
    radio->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, radio->GetId());
    click.SetEventObject(radio);
    radio->HandleWindowEvent(click);
    EXPECT_EQ(d->PointCount(), points);
  }
  d->Destroy();
  wxTheApp->ProcessIdle();
}

// The panel gets no area and so lays its targets out over the whole screen; the expected corners
// are computed from the same screen metrics.
TEST(OrientGui, PanelMarksAdvanceAndTheLastAdviseEnds) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "");
  auto* panel = new OrientPanel(frame, 4);
  int ends = 0;
  panel->SetOnEnd([&] { ++ends; });
  const int w = wxSystemSettings::GetMetric(wxSYS_SCREEN_X);
  const int h = wxSystemSettings::GetMetric(wxSYS_SCREEN_Y);
  const auto centres = orient::TargetCentres(4, w, h);
  ASSERT_EQ(panel->Marks().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const orient::Corner at = orient::MarkCorner(centres[i]);
    EXPECT_EQ(panel->Marks()[i]->GetPosition(), wxPoint(at.x, at.y)) << i;
    EXPECT_TRUE(panel->Marks()[i]->GetBitmap().IsOk()) << i;  // pictures were found
  }
  using orient::Mark;
  EXPECT_EQ(panel->MarkStates(), (std::vector<Mark>{Mark::Red, Mark::Grey, Mark::Grey, Mark::Grey}));
  // Three advances of four: targets 0 to 2 are taken and target 3 is the one to touch, so the run
  // must not have ended yet.
  for (int i = 0; i < 3; ++i) panel->ChangeImage();
  EXPECT_EQ(panel->MarkStates(),
            (std::vector<Mark>{Mark::Green, Mark::Green, Mark::Green, Mark::Red}));
  EXPECT_EQ(ends, 0);
  // Has to come before the last advance. The check is on by default, and with it the fourth point
  // would start the check phase instead of calling the end callback.
  panel->SetCheck(false);
  panel->ChangeImage();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(panel->Highlighted(), 3);  // the last target never turns green
  frame->Destroy();
  wxAppConsole::GetInstance()->ProcessIdle();
}

// The dialog has no client here, so the targets must appear without a server's answer. The window
// is a child of the hidden dialog, which is why destroying the dialog is enough to clean up both.
TEST(OrientGui, OkHidesTheChoiceAndShowsTheTargets) {
  auto* d = new OrientDialog("ZynBoardWorkETPD", nullptr);
  d->Show();
  d->StartCalibration();
  EXPECT_FALSE(d->IsShown());
  ASSERT_NE(d->Window(), nullptr);
  EXPECT_TRUE(d->Window()->IsShown());
  EXPECT_TRUE(d->Window()->IsFullScreen());
  EXPECT_EQ(d->Window()->Panel()->Marks().size(), 9u);
  EXPECT_EQ(d->Window()->GetParent(), d);
  d->Destroy();
  wxAppConsole::GetInstance()->ProcessIdle();
}

// True only between Destroy and the idle pass that deletes the window, because that pass also
// takes it off the list. Ask before calling ProcessIdle. It works for top-level windows; child
// windows are deleted at once and are not queued.
bool Destroyed(wxWindow* window) { return wxPendingDelete.Member(window); }

// ProcessEvent runs the handlers before it returns, so the effects of the click can be checked on
// the next line.
void Click(wxButton* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

// What the tool does when board-server does not start the run: no full-screen targets.
TEST(OrientGui, ARunTheServerDoesNotStartShowsAMessageInsteadOfTheTargets) {
  // A refusal leaves the dialog open and shown, so the user can try again; a server that does not
  // answer ends the tool, with the dialog hidden and queued for deletion. Neither case may create
  // the target window.
  struct Case {
    const char* name;
    bool refuse;            // refused (no board) or never answered (stuck)
    const char* text;       // a piece of the message
    bool dialogStays;
  };
  const Case cases[] = {
      {"no board", true, "没有连接白板", true},
      {"stuck server", false, "没有回应", false},
  };
  for (const Case& c : cases) {
    FakeIpcServer server;
    server.RefuseStarts(c.refuse);
    server.IgnoreStarts(!c.refuse);
    MyClient client(1);
    ASSERT_TRUE(client.Connect("127.0.0.1", std::to_string(server.Port()), "Orient")) << c.name;
    auto* d = new OrientDialog("ZynBoardWorkETPD", &client);
    d->SetQuietRefusal(true);
    d->Show();
    d->StartCalibration();
    EXPECT_EQ(d->Window(), nullptr) << c.name;
    EXPECT_NE(d->LastRefusal().Find(wxString::FromUTF8(c.text)), wxNOT_FOUND)
        << c.name << ": " << d->LastRefusal().utf8_string();
    EXPECT_EQ(Destroyed(d), !c.dialogStays) << c.name;
    EXPECT_EQ(d->IsShown(), c.dialogStays) << c.name;
    // In the stuck case the dialog is already queued. The idle pass below must stay inside the
    // loop body: it deletes the dialog before the client and the server, whose addresses it
    // depends on, go out of scope.
    if (!Destroyed(d)) d->Destroy();
    wxAppConsole::GetInstance()->ProcessIdle();
  }
}

// The server could not store the points: the user reads that the calibration was not saved and
// why, and no check step measures the old calibration; the start request said the tool knows
// this advise and "off".
TEST(OrientGui, AFailedSaveIsShownInsteadOfTheCheck) {
  FakeIpcServer server;
  MyClient client(1);
  ASSERT_TRUE(client.Connect("127.0.0.1", std::to_string(server.Port()), "Orient"));
  auto* d = new OrientDialog("ZynBoardWorkETPD", &client);
  d->SetQuietRefusal(true);
  d->Show();
  d->StartCalibration();
  ASSERT_NE(d->Window(), nullptr);
  const std::vector<std::string> log = server.Log();
  // The request is searched for anywhere in the log, so other messages before or after it do not
  // matter. The 9 is the point count of the preselected choice.
  EXPECT_NE(std::find(log.begin(), log.end(), "start:9 off err"), log.end()) << ::testing::PrintToString(log);
  OrientPanel* panel = d->Window()->Panel();
  int ends = 0;
  // Replaces the callback OrientWin installed, which would destroy the dialog. The close button
  // then only counts, and the test destroys the dialog itself.
  panel->SetOnEnd([&] { ++ends; });
  // Eight advances bring the highlight to the ninth and last target. The failure then arrives in
  // place of the ninth advance, which would have started the check.
  for (int i = 0; i < 8; ++i) panel->ChangeImage();
  panel->SaveFailed(ENOSPC);
  EXPECT_EQ(panel->CurrentPhase(), OrientPanel::Phase::Failed);
  EXPECT_NE(panel->ProgressText().Find(wxString::FromUTF8(strerror(ENOSPC))), wxNOT_FOUND)
      << panel->ProgressText().utf8_string();
  EXPECT_NE(panel->InstructionText().Find(wxString::FromUTF8("没有保存")), wxNOT_FOUND);
  for (wxStaticBitmap* mark : panel->Marks()) EXPECT_FALSE(mark->IsShown());
  EXPECT_TRUE(panel->CloseButton()->IsShown());
  panel->ChangeImage();  // a late advise starts no check
  EXPECT_EQ(panel->CurrentPhase(), OrientPanel::Phase::Failed);
  EXPECT_EQ(ends, 0);
  Click(panel->CloseButton());
  EXPECT_EQ(ends, 1);
  d->Destroy();
  wxAppConsole::GetInstance()->ProcessIdle();
}

// The end callback is left as OrientWin set it, so both ways out must end in the destruction of
// the parent dialog, and the window goes with it.
TEST(OrientGui, TheTargetScreenIsLeftByItsCloseButtonOrAMinuteWithoutATouch) {
  for (const char* way : {"close button", "idle"}) {
    auto* d = new OrientDialog("ZynBoardWorkETPD", nullptr);
    d->Show();
    d->StartCalibration();
    ASSERT_NE(d->Window(), nullptr);
    OrientPanel* panel = d->Window()->Panel();
    ASSERT_NE(panel->CloseButton(), nullptr);
    EXPECT_TRUE(panel->CloseButton()->IsShown());
    if (std::string(way) == "close button") {
      Click(panel->CloseButton());
    } else {
      // By the check below, 150 + 200 = 350 ms have passed since the limit of 300 was set, but
      // only 200 since the point was taken. The dialog is still there only if ChangeImage restarts
      // the timer.
      panel->SetIdleLimitMs(300);
      PumpFor(150);
      panel->ChangeImage();  // a taken point starts the time again
      PumpFor(200);
      EXPECT_FALSE(Destroyed(d)) << "left although a point was just taken";
      EXPECT_TRUE(PumpUntil([&] { return Destroyed(d); }, 3000)) << way;
    }
    EXPECT_TRUE(Destroyed(d)) << way;
    wxAppConsole::GetInstance()->ProcessIdle();
  }
}

TEST(OrientGui, TheTargetScreenSaysWhatToDoAndHowFarTheRunIs) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "");
  // A fixed area keeps the layout, and so the ring and button positions, independent of the size
  // of the test screen.
  auto* panel = new OrientPanel(frame, 9, wxSize(1920, 1080));
  EXPECT_EQ(panel->InstructionText(), wxString::FromUTF8("请用笔点击红色目标的中心"));
  EXPECT_EQ(panel->ProgressText(), wxString::FromUTF8("第 1 个, 共 9 个"));
  panel->ChangeImage();
  // Two points taken put the highlight on index 2, which the text counts from one as the third of
  // nine.
  panel->ChangeImage();
  EXPECT_EQ(panel->ProgressText(), wxString::FromUTF8("第 3 个, 共 9 个"));
  panel->RejectTouch();  // the target stays, the user is asked again
  EXPECT_EQ(panel->Highlighted(), 2);
  EXPECT_EQ(panel->MarkStates()[2], orient::Mark::Red);
  EXPECT_EQ(panel->InstructionText(), wxString::FromUTF8("没有点中目标. 请再次点击红色目标的中心"));
  // Taking the point also has to clear the rejection, so the plain instruction comes back with the
  // next target.
  panel->ChangeImage();
  EXPECT_EQ(panel->InstructionText(), wxString::FromUTF8("请用笔点击红色目标的中心"));
  EXPECT_EQ(panel->ProgressText(), wxString::FromUTF8("第 4 个, 共 9 个"));
  // The close button lies between the first two rows of targets, clear of every ring.
  const wxRect close = panel->CloseButton()->GetRect();
  // The square around each ring is tested instead of the circle, which is slightly stricter: a
  // button that only touched a corner of the square would fail too.
  const int ring = orient::RingRadius(9, 1920, 1080);
  for (const orient::Centre& c : panel->Centres()) {
    const wxRect around(static_cast<int>(c.x) - ring, static_cast<int>(c.y) - ring, 2 * ring, 2 * ring);
    EXPECT_FALSE(close.Intersects(around)) << c.x << "," << c.y;
  }
  frame->Destroy();
  wxAppConsole::GetInstance()->ProcessIdle();
}

// After the last point the pen's clicks on the check targets are measured; a large error offers
// "Redo" first, and "Redo" starts the targets again.
TEST(OrientGui, TheCheckMeasuresTheClicksAndOffersRedoFirstWhenTheErrorIsLarge) {
  struct Case {
    int shift;  // pixels to the right of every check target
    bool large;
  };
  // The limit for a large error lies between these two shifts on a 1920 x 1080 panel: 10 pixels
  // must pass and 40 must not.
  for (const Case c : {Case{10, false}, Case{40, true}}) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "");
    auto* panel = new OrientPanel(frame, 9, wxSize(1920, 1080));
    int ends = 0, redos = 0;
    panel->SetOnEnd([&] { ++ends; });
    // Counts the request and returns true, since the panel restarts only when the callback agrees.
    panel->SetOnRedo([&] { return ++redos > 0; });
    for (int i = 0; i < 9; ++i) panel->ChangeImage();
    EXPECT_EQ(ends, 0);
    ASSERT_EQ(panel->CurrentPhase(), OrientPanel::Phase::Check);
    ASSERT_EQ(panel->CheckCentres().size(), 4u);
    for (wxStaticBitmap* mark : panel->Marks()) EXPECT_FALSE(mark->IsShown());
    // The clicks follow the order of the check targets and are moved sideways only, so each
    // distance is close to the shift. Cutting the centres to whole pixels changes it by less than
    // one pixel, hence the tolerance of 1.0 below.
    for (const orient::Centre& t : panel->CheckCentres())
      panel->TakeClick(wxPoint(static_cast<int>(t.x) + c.shift, static_cast<int>(t.y)));
    ASSERT_EQ(panel->CurrentPhase(), OrientPanel::Phase::Result);
    EXPECT_NEAR(panel->Result().average, c.shift, 1.0) << c.shift;
    EXPECT_NEAR(panel->Result().worst, c.shift, 1.0) << c.shift;
    EXPECT_EQ(panel->Result().large, c.large) << c.shift;
    EXPECT_TRUE(panel->RedoButton()->IsShown());
    EXPECT_TRUE(panel->DoneButton()->IsShown());
    EXPECT_FALSE(panel->CloseButton()->IsShown());
    // First means further left. Only a large error puts "Redo" there; otherwise "Done" has that
    // place.
    const bool redoFirst = panel->RedoButton()->GetPosition().x < panel->DoneButton()->GetPosition().x;
    EXPECT_EQ(redoFirst, c.large) << c.shift;
    if (c.large) {
      Click(panel->RedoButton());
      EXPECT_EQ(redos, 1);
      EXPECT_EQ(panel->CurrentPhase(), OrientPanel::Phase::Targets);
      EXPECT_EQ(panel->Highlighted(), 0);
      EXPECT_EQ(panel->MarkStates()[0], orient::Mark::Red);
      EXPECT_TRUE(panel->Marks()[0]->IsShown());
      EXPECT_EQ(ends, 0);
    } else {
      Click(panel->DoneButton());
      EXPECT_EQ(ends, 1);
    }
    frame->Destroy();
    wxAppConsole::GetInstance()->ProcessIdle();
  }
}

// Two real monitors and RandR's automatic whole-screen one: the dialog asks, offers the primary
// first, saves the choice by name with its geometry and puts the targets on that monitor only.
TEST(OrientGui, WithTwoMonitorsTheDialogAsksAndTheTargetsCoverTheChosenOne) {
  // The absolute path is needed twice: as the target of the link, since a relative one would be
  // resolved from the temporary folder, and to return at the end.
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  TempDir dir;
  dir.Write("Config/config.xml", "<Config><Global><port num=\"4869\"/></Global></Config>\n");
  // The test moves to a folder of its own so that saving the choice changes only a temporary
  // config.xml. The link keeps the pictures reachable by their relative path.
  ASSERT_EQ(symlink((std::string(old) + "/Res").c_str(), dir.File("Res").c_str()), 0);
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  // After the rectangle come the primary flag and the automatic flag. Leaving out the automatic
  // entry makes LEFT item 0 and RIGHT item 1 in the list, so the primary is selection 1.
  const std::vector<monitors::Monitor> desk = {
      {"screen", {0, 0, 1920, 1080}, false, true},
      {"LEFT", {0, 0, 960, 1080}, false, false},
      {"RIGHT", {960, 0, 960, 1080}, true, false},
  };
  auto* d = new OrientDialog("ZynBoardWorkETPD", nullptr, desk, {0, 0, 1920, 1080});
  ASSERT_NE(d->MonitorChoice(), nullptr);
  EXPECT_EQ(d->MonitorChoice()->GetCount(), 2u);  // not the automatic one
  EXPECT_EQ(d->MonitorChoice()->GetSelection(), 1);  // the primary
  d->Show();
  d->StartCalibration();
  ASSERT_NE(d->Window(), nullptr);
  EXPECT_EQ(d->Window()->GetRect(), wxRect(960, 0, 960, 1080));
  // Centres count from the window's own corner: the first is at about 38.4, not at 998.4 as it
  // would be in screen pixels.
  EXPECT_NEAR(d->Window()->Panel()->Centres()[0].x, 960 * 0.04, 0.01);  // in the window's pixels
  const std::string text = ReadFileText(dir.File("Config/config.xml"));
  EXPECT_NE(text.find("<Monitor name=\"RIGHT\" x=\"960\" y=\"0\" width=\"960\" height=\"1080\"/>"),
            std::string::npos) << text;
  d->Destroy();
  wxAppConsole::GetInstance()->ProcessIdle();

  // Next time the saved monitor is offered first; with a single monitor nothing is asked.
  auto* again = new OrientDialog("ZynBoardWorkETPD", nullptr, desk, {0, 0, 1920, 1080});
  again->MonitorChoice()->SetSelection(0);
  again->Destroy();
  // The only entry is the automatic one covering the whole screen. No list is created, and the
  // target area is that full rectangle.
  auto* single = new OrientDialog("ZynBoardWorkETPD", nullptr, {desk[0]}, {0, 0, 1920, 1080});
  EXPECT_EQ(single->MonitorChoice(), nullptr);
  EXPECT_EQ(single->TargetArea(), (monitors::Rect{0, 0, 1920, 1080}));
  single->Destroy();
  wxAppConsole::GetInstance()->ProcessIdle();
  // The working directory belongs to the whole process, so it is put back before the temporary
  // folder goes away.
  ASSERT_EQ(chdir(old), 0);
}

}  // namespace

int main(int argc, char** argv) {
  // Comes first because it removes GoogleTest's own options from argv, which leaves the install
  // folder as argv[1].
  testing::InitGoogleTest(&argc, argv);
  if (argc > 1 && chdir(argv[1]) != 0) return 1;  // the install folder with Res/
  wxSetAssertHandler(LogAssert);
  wxApp::SetInstance(new wxApp);
  // wx is told of the program name only, so it does not try to parse the folder argument.
  int wxArgc = 1;
  if (!wxEntryStart(wxArgc, argv)) return 1;
  wxAppConsole::GetInstance()->CallOnInit();
  const int rc = RUN_ALL_TESTS();
  // Runs while wx is still up; after wxEntryCleanup the application object is gone.
  PumpCleanup();
  wxEntryCleanup();
  return rc;
}
