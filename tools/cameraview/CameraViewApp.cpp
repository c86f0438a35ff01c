// camera-view: the camera of a camera board, live, for aiming it and checking the light. It asks
// board-server for the camera ("CAMVIEWER": the daemon lets the board go), opens it through the
// daemon's own capture code, and gives it back when it closes (the daemon then finds the board
// again).
#include <wx/app.h>
#include <wx/snglinst.h>
#include <wx/weakref.h>

#include <memory>
#include <string>

#include "CamEntry.h"
#include "CameraFeed.h"
#include "CameraViewWin.h"
#include "ConfigXML.h"
#include "ControlClient.h"
#include "ConversionATF.h"
#include "ConversionFactory.h"
#include "InstallPaths.h"
#include "Log.h"
#include "StatusClient.h"
#include "StatusPrinter.h"
#include "StyleTable.h"
#include "ToolSupport.h"

namespace {

struct BoardInUse {
  bool daemon = false;
  std::string kind;
  std::string path;
};

// What the daemon says of its board, over the read-only status topic.
BoardInUse AskDaemon() {
  BoardInUse b;
  int port = 4869;
  {
    CConfigXML cfg;
    if (cfg.Open(paths::ConfigFile())) cfg.GetInt("Global", "port", "num", port, 4869);
  }
  CStatusClient client;
  std::string text;
  if (client.Connect(port, "Status") != CStatusClient::Result::Ok ||
      client.Request("status", text) != CStatusClient::Result::Ok)
    return b;
  b.daemon = true;
  for (const auto& p : printer::ParseLines(text)) {
    if (p.first == "board.kind") b.kind = p.second;
    if (p.first == "board.path") b.path = p.second;
  }
  return b;
}

// The calibration's scan window, or the whole frame without one.
CCameraFeed::Window CalibratedScanWindow() {
  CCameraFeed::Window w{0, kCamWidth, 0, kCamHeight};
  // The camera board's calibration gives the scan window.
  auto conv = CreateConversion(styles::CameraSection(), "coordinate", paths::ConfigFile());
  auto* atf = dynamic_cast<CConversionATF*>(conv.get());
  if (!atf) return w;
  atf->Initialize();
  int s[4];
  atf->GetScanWindow(s);
  if (s[1] < s[0] && s[2] < s[3]) w = {s[1], s[0], s[2], s[3]};
  return w;
}

}  // namespace

class CameraViewApp : public wxApp {
 public:
  CameraViewApp() { toolsupport::InstallAssertHandler(); }

  bool OnInit() override {
    toolsupport::EnterInstallDir();
    toolsupport::SetupLocale(m_pLocale, "ilang :");
    m_pChecker = std::make_unique<wxSingleInstanceChecker>("ZynCameraView", "/tmp");
    if (m_pChecker->IsAnotherRunning()) {
      toolsupport::ShowAlreadyRunning();
      return false;
    }
    wxString reason;
    const BoardInUse board = AskDaemon();
    if (!board.daemon) {
      reason = TR("board-server is not running: start it, then this tool again.");
    } else if (board.kind.empty()) {
      reason = TR("No board is connected.");
    } else if (board.kind != "camera" || board.path.empty()) {
      reason = TR("The board in use has no camera.");
    } else if (!Borrow(board.path)) {
      reason = TR("The camera could not be opened.");
    }
    zlog::Out("camera-view: %s\n", m_pFeed ? "streaming" : reason.utf8_str().data());
    m_pWin = new CameraViewWin(m_pFeed.get(), reason);
    m_pWin->Centre(wxBOTH);
    m_pWin->Show();
    return true;
  }

  int OnExit() override {
    // The camera first, then the connection: the daemon looks for the board when it goes.
    if (m_pFeed) m_pFeed->Stop();
    m_pFeed.reset();
    m_pClient.reset();
    zlog::Out("camera-view: camera given back\n");
    return wxApp::OnExit();
  }

  int FilterEvent(wxEvent& event) override { return toolsupport::FilterInfoHotKey(event); }

 private:
  // The daemon lets the camera go (its answer comes once it has), then the viewer opens it.
  bool Borrow(const std::string& node) {
    ClientHandlers handlers;
    handlers.onDisconnect = [this] {
      if (m_pWin) m_pWin->Close();
    };
    // The daemon answers after its pause (2 s): the wait must be longer.
    if (!ConnectToServer("CAMVIEWER", m_pClient, handlers)) return false;
    m_pFeed = std::make_unique<CCameraFeed>();
    // The release runs on in the daemon a little after its answer: try for a few seconds.
    for (int attempt = 0; attempt < 20; ++attempt) {
      const CCameraFeed::Window w = CalibratedScanWindow();
      if (m_pFeed->Start(node, w)) {
        zlog::Out("camera-view: scan window %d..%d %d..%d\n", w.xStart, w.xEnd, w.yStart, w.yEnd);
        return true;
      }
      wxMilliSleep(200);
    }
    m_pFeed.reset();
    return false;
  }

  wxWeakRef<CameraViewWin> m_pWin;
  std::unique_ptr<CCameraFeed> m_pFeed;
  std::unique_ptr<wxSingleInstanceChecker> m_pChecker;
  std::unique_ptr<MyClient> m_pClient;
  std::unique_ptr<wxLocale> m_pLocale;
};

wxIMPLEMENT_APP(CameraViewApp);
