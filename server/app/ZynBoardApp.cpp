#include "ZynBoardApp.h"

#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <clocale>
#include <csignal>
#include <iostream>
#include <poll.h>
#include <pthread.h>

#include "ConfigXML.h"
#include "ConversionBase.h"
#include "DeviceBase.h"
#include "DeviceRecord.h"
#include "Globals.h"
#include "InstallPaths.h"
#include "Log.h"
#include "MonitorArea.h"
#include "PointerOutput.h"
#include "StatusReport.h"
#include "Usage.h"
#include "ZynBoardDriverIPC.h"
#include "ZynBoardDualSock.h"
#include "ZynBoardIPCSock.h"
#include "XTestDisplay.h"
#include "ZynBoardNotifyLinux.h"
#include "ToolSupport.h"
#include "MonitorWatch.h"
#include "WakeSignal.h"
#include "ScreenSize.h"
#include "TimedMessageBox.h"
#include "ToolkitMonitorWatch.h"
#include "ToolkitMonitors.h"

namespace {

enum {
  ID_SOCKET = 2000,
  ID_START_WHITEBOARD = 6001,
  ID_RUN_ORIENT = 6002,
  ID_START_WORK_TIMER = 6007,
  ID_START_SIDEKEY_TIMER = 6008,
  ID_RUN_NOTTOUCH = 6010,
};

// PostAction kind -> menu identifier.
const int kActionIds[] = {ID_START_WHITEBOARD, ID_RUN_ORIENT, ID_START_WORK_TIMER,
                          ID_START_SIDEKEY_TIMER, ID_RUN_NOTTOUCH};

// How long the box of a second board-server stays up before that copy ends by itself.
constexpr int kSecondInstanceBoxMs = 15000;

const char* const kTraceMasks[] = {"LogInfo", "LTWork",  "IPC",    "Event",      "workThread",
                                   "DevNotify", "Orient", "Sidekey", "CConversion"};

// Starts a program by path, with an argument vector (never through a shell), without waiting.
void Launch(const std::string& path) {
  const char* argv[] = {path.c_str(), nullptr};
  long pid = wxExecute(argv, wxEXEC_ASYNC);
  if (pid <= 0)
    zlog::Error("cannot start \"%s\"", path.c_str());
  else
    zlog::Message("started \"%s\" (pid %ld)", path.c_str(), pid);
}

void RunInstallProgram(const char* name) {
  if (!wxFileExists(name)) return;
  Launch(paths::InstallDir() + "/" + name);
}

void OnTerminateSignal(int) {
  if (wxTheApp) wxTheApp->ExitMainLoop();
}

}  // namespace

wxBEGIN_EVENT_TABLE(CZynBoardApp, wxApp)
  EVT_DISPLAY_CHANGED(CZynBoardApp::OnDisplayChanged)
  EVT_MENU(ID_START_WHITEBOARD, CZynBoardApp::OnStartWhiteboard)
  EVT_MENU(ID_RUN_ORIENT, CZynBoardApp::OnRunOrient)
  EVT_MENU(ID_RUN_NOTTOUCH, CZynBoardApp::OnRunNotTouch)
  EVT_MENU(ID_START_WORK_TIMER, CZynBoardApp::OnStartWorkTimer)
  EVT_MENU(ID_START_SIDEKEY_TIMER, CZynBoardApp::OnStartSideKeyTimer)
  EVT_TIMER(kWorkTimerId, CZynBoardApp::OnWorkTimer)
  EVT_TIMER(kSideKeyTimerId, CZynBoardApp::OnSideKeyTimer)
wxEND_EVENT_TABLE()

CZynBoardApp::CZynBoardApp()
    : m_WorkTimer(this, kWorkTimerId),
      m_SideKeyTimer(this, kSideKeyTimerId),
      m_Checker("CZynBoardAppETP", "/tmp") {}

CZynBoardApp::~CZynBoardApp() {
  // OnExit did this already unless OnInit failed half-way (or the toolkit never ran it).
  if (m_pNotify) m_pNotify->Stop();
  if (m_ReleaseThread.joinable()) m_ReleaseThread.join();
  // A joinable thread left to its destructor ends the process.
  if (m_pLinkStop) m_pLinkStop->Raise();
  if (m_LinkWatcher.joinable()) m_LinkWatcher.join();
  SetBoardApp(nullptr);
}

bool CZynBoardApp::OnInit() {
  // Until InitLog, keep the toolkit from showing log dialogs: a daemon must never block on one.
  delete wxLog::SetActiveTarget(new wxLogStream(&std::cout));

  wxSetWorkingDirectory(wxString::FromUTF8(paths::InstallDir().c_str()));
  if (!InitLocale(toolsupport::SystemLanguage())) InitLocale(wxLANGUAGE_ENGLISH_US);
  // Reals in the configuration are written with a decimal point whatever the user's language.
  // Set once here, before any other thread runs, as setlocale is not thread-safe.
  setlocale(LC_NUMERIC, "C");

  if (m_Checker.IsAnotherRunning()) {
    const wxString text = wxGetTranslation(wxString::FromUTF8("ZynBoardEP服务已经在运行! "));
    // The journal says why this copy ended; the box must not keep an unattended session's
    // process alive, so it closes itself.
    zlog::Message("another board-server runs already (lock /tmp/CZynBoardAppETP); this one ends: %s",
                  text.utf8_str().data());
    CTimedMessageBox::Show(text, "Message", kSecondInstanceBoxMs);
    return false;
  }

  // After the toolkit's own handler, which ends the process without a word in the log.
  CXTestDisplay::ExitWhenDisplayLost();
  SetBoardApp(this);
  if (!InitLog()) return false;
  // The monitor the board is on, followed as monitors come, go and move; before any board.
  StartMonitorWatch();
  if (!StartIPCServer() || !StartDeviceMonitor()) return false;

  wxApp::SetSignalHandler(SIGTERM, OnTerminateSignal);
  wxApp::SetSignalHandler(SIGINT, OnTerminateSignal);
  return true;
}

int CZynBoardApp::OnExit() {
  // The monitor goes first so that no board can arrive while the rest is torn down.
  if (m_pNotify) m_pNotify->Stop();
  if (m_ReleaseThread.joinable()) m_ReleaseThread.join();
  std::shared_ptr<IWorkThread> work;
  {
    std::lock_guard<std::mutex> lock(m_Members);
    work.swap(m_pWorkThread);
  }
  m_bWorking = false;
  if (work) work->StopAndJoin();
  work.reset();
  m_pIPCServer.reset();
  StopLink();
  DisconnectDual();
  m_pNotify.reset();
  m_pMonitorWatch.reset();
  m_pToolkitMonitors.reset();
  SetBoardApp(nullptr);
  return 0;
}

bool CZynBoardApp::InitLocale(int language) {
  // "BoardDriver", else "en_US/BoardDriver", below "LANG"; the source texts are Chinese.
  return toolsupport::TryLanguage(m_pLocale, language, "language ");
}

bool CZynBoardApp::InitLog() {
  delete wxLog::SetActiveTarget(new wxLogStream(&std::cout));
  wxLog::SetTimestamp("%Y-%m-%d %H:%M:%S");
  wxLog::SetLogLevel(wxLOG_Trace);
  // Trace masks are off unless BOARD_TRACE names them: the journal keeps one line per event.
  for (const char* mask : kTraceMasks)
    if (zlog::IsMaskEnabled(mask)) wxLog::AddTraceMask(mask);
  return true;
}

void CZynBoardApp::StartMonitorWatch() {
  if (!monitors::ToolkitListInUse()) {
    // Listed once here; followed only while a board works (FollowMonitors), so that an idle
    // daemon has no X connection to wake it.
    m_pMonitorWatch = std::make_unique<CMonitorWatch>();
    m_pMonitorWatch->Start();
    m_pMonitorWatch->Stop();
    return;
  }
  // No RandR on Wayland: the toolkit's list, which also sizes the screen.
  m_pToolkitMonitors = std::make_unique<CToolkitMonitorWatch>();
  m_pToolkitMonitors->Start();
  screen::SetSizeSource([] {
    const monitorarea::Rect layout = monitorarea::Layout();
    return ScreenSize{layout.width, layout.height};
  });
}

bool CZynBoardApp::StartIPCServer() {
  int port = 4869;
  {
    CConfigXML cfg;
    if (cfg.Open(paths::ConfigFile())) cfg.GetInt("Global", "port", "num", port, 4869);
  }
  m_pIPCServer = std::make_unique<CZynBoardDriverIPC>();
  zlog::Message("port %d", port);
  if (port < 1 || port > 65535 || !m_pIPCServer->Create(port)) {
    zlog::Error("cannot listen for the control channel on 127.0.0.1:%d", port);
    m_pIPCServer.reset();
    return false;
  }
  m_pIPCServer->SetReleaseWorkDevice([this] { ReleaseCameraBoard(); });
  m_pIPCServer->SetStatusSource([this](const std::string& item) { return StatusText(item); });
  return true;
}

bool CZynBoardApp::StartDeviceMonitor() {
  m_pNotify = MakeDeviceMonitor();
  if (!m_pNotify || !m_pNotify->Start()) {
    zlog::Error("cannot start the device monitor");
    m_pNotify.reset();
    return false;
  }
  return true;
}

std::shared_ptr<IWorkThread> CZynBoardApp::WorkThread() {
  std::lock_guard<std::mutex> lock(m_Members);
  return m_pWorkThread;
}

std::shared_ptr<CZynBoardIPCSock> CZynBoardApp::Link() {
  std::lock_guard<std::mutex> lock(m_Members);
  return m_pIPCSock;
}

bool CZynBoardApp::CreateWorkThread(int style, CDeviceBase* device) {
  std::unique_ptr<CDeviceBase> dev(device);
  g_bWhiteboardStarted = false;
  zlog::Message("type %d", style);

  std::unique_ptr<IWorkThread> work = CreateWork(style);
  if (!work) {
    // A catalogue may name a style this build has no work thread for.
    zlog::Error("style %d has no work thread; the board is ignored until it is plugged in again",
                style);
    if (dev) dev->Close();
    return false;
  }
  // Init takes the device; a failed thread closes and destroys it with itself.
  if (!work->Init(dev.release())) return false;
  if (!work->Run()) return false;

  StartLink();
  m_nWorkStyle = work->DeviceStyleCode();
  {
    std::lock_guard<std::mutex> lock(m_Members);
    m_pWorkThread = std::move(work);
  }
  m_bWorking = true;
  UpdateLinkState(true);
  CallAfter([this] { FollowMonitors(); });
  return true;
}

// Only a board that works draws: a silent or lost one (or a stalled camera) needs no layout, and
// the watch's slow look would be the idle daemon's last wake-up. Back, it lists the layout anew.
void CZynBoardApp::FollowMonitors() {
  const bool follow = m_bWorking && m_bBoardPresent;
  if (!m_pMonitorWatch || m_pMonitorWatch->Following() == follow) return;
  if (follow)
    m_pMonitorWatch->Start();
  else
    m_pMonitorWatch->Stop();
}

bool CZynBoardApp::DestoryWorkThread(const DeviceRecord& record) {
  bool result = false;
  std::shared_ptr<IWorkThread> work = WorkThread();
  if (work && work->IsSameDevice(record)) {
    m_bWorking = false;
    UpdateLinkState(false);
    zlog::Out("CZynBoardApp::DestoryWorkThread\n");
    {
      std::lock_guard<std::mutex> lock(m_Members);
      m_pWorkThread.reset();
    }
    m_nWorkStyle = -1;
    work->StopAndJoin();
    CallAfter([this] { FollowMonitors(); });
    result = true;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // The link lives as long as a work thread: a removal of some other device keeps it.
  if (!WorkThread()) StopLink();
  // A thread still held by a main-thread caller is destroyed when that caller lets go.
  work.reset();
  return result;
}

bool CZynBoardApp::StartLink() {
  StopLink();
  auto link = std::make_shared<CZynBoardIPCSock>();
  link->Start();
  {
    std::lock_guard<std::mutex> lock(m_Members);
    m_pIPCSock = link;
  }
  // Datagrams are handled on the main thread; this thread only waits for them, and sleeps
  // until one comes, the main thread has handled it, or the link stops.
  auto stop = std::make_shared<CWakeSignal>();
  m_pLinkStop = stop;
  std::weak_ptr<CZynBoardIPCSock> weak = link;
  int fd = link->GetFd();
  if (fd >= 0) m_LinkWatcher = std::thread([this, weak, fd, stop] { WatchLink(weak, fd, stop); });
  return true;
}

void CZynBoardApp::WatchLink(std::weak_ptr<CZynBoardIPCSock> weak, int fd,
                             std::shared_ptr<CWakeSignal> stop) {
  pthread_setname_np(pthread_self(), "board-link");
  // Shared with the queued call, which may run after this thread has ended.
  auto handled = std::make_shared<CWakeSignal>();
  // Without eventfds the waits fall back to a bound, so that a stop is still seen.
  const int bound = stop->Fd() >= 0 && handled->Fd() >= 0 ? -1 : kLinkFallbackWaitMs;
  for (;;) {
    pollfd input[2] = {{stop->Fd(), POLLIN, 0}, {fd, POLLIN, 0}};
    if (poll(input, 2, bound) < 0 && errno != EINTR) return;
    if (input[0].revents & POLLIN) return;
    if (!(input[1].revents & POLLIN)) {
      // An error state without data (ICMP on a datagram socket) must not spin the loop.
      if (input[1].revents) std::this_thread::sleep_for(std::chrono::milliseconds(kLinkFallbackWaitMs));
      continue;
    }
    CallAfter([weak, handled] {
      if (auto l = weak.lock()) l->OnInput();
      handled->Raise();
    });
    // The datagram stays readable until the main thread took it.
    for (;;) {
      pollfd done[2] = {{stop->Fd(), POLLIN, 0}, {handled->Fd(), POLLIN, 0}};
      if (poll(done, 2, bound) < 0 && errno != EINTR) return;
      if (done[0].revents & POLLIN) return;
      if (done[1].revents & POLLIN) break;
    }
    handled->Drain();
  }
}

void CZynBoardApp::StopLink() {
  if (m_pLinkStop) m_pLinkStop->Raise();
  if (m_LinkWatcher.joinable()) m_LinkWatcher.join();
  m_pLinkStop.reset();
  std::shared_ptr<CZynBoardIPCSock> link;
  {
    std::lock_guard<std::mutex> lock(m_Members);
    link.swap(m_pIPCSock);
  }
}

void CZynBoardApp::UpdateLinkState(bool present) {
  if (m_bBoardPresent.exchange(present) != present) CallAfter([this] { FollowMonitors(); });
  std::shared_ptr<CZynBoardIPCSock> link = Link();
  if (!link) return;
  if (!present) {
    link->SendCommand(0);
    link->SetStyle(-1);
  } else if (m_bWorking) {
    link->SetStyle(m_nWorkStyle);
    link->SendCommand(1);
    link->SendCommand(4);
  }
}

void CZynBoardApp::PostAction(int kind) {
  if (kind < 0 || kind >= static_cast<int>(sizeof kActionIds / sizeof kActionIds[0])) return;
  wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, kActionIds[kind]));
}

void CZynBoardApp::NotifyClient(const std::string& text) {
  if (m_pIPCServer) m_pIPCServer->Notify(text);
}

void CZynBoardApp::SendToWhiteboard(const char* text, int length) {
  if (auto link = Link()) link->SendText(text, length);
}

void CZynBoardApp::ReloadCalibration() {
  if (auto work = WorkThread()) work->ReloadConversion();
}

bool CZynBoardApp::ConnectDual(int port) {
  DisconnectDual();
  auto dual = std::make_shared<CZynBoardDualSock>();
  if (!dual->Connect(port)) return false;
  std::lock_guard<std::mutex> lock(m_Members);
  m_pDualSock = dual;
  return true;
}

void CZynBoardApp::DisconnectDual() {
  std::shared_ptr<CZynBoardDualSock> dual;
  {
    std::lock_guard<std::mutex> lock(m_Members);
    dual.swap(m_pDualSock);
  }
  if (dual) dual->Close();
}

void CZynBoardApp::SendDualPoint(int code, int x, int y) {
  std::shared_ptr<CZynBoardDualSock> dual;
  {
    std::lock_guard<std::mutex> lock(m_Members);
    dual = m_pDualSock;
  }
  if (dual) dual->SendPoint(code, x, y);
}

bool CZynBoardApp::ReleaseCameraBoard() {
  auto work = WorkThread();
  if (!work || work->DeviceKind() != kConnCamera) return false;
  DeviceRecord record;
  record.m_strPath = work->DevicePath();
  if (m_bReleasing.exchange(true)) return true;  // under way already
  if (m_ReleaseThread.joinable()) m_ReleaseThread.join();  // finished: the flag was clear
  m_ReleaseThread = std::thread([this, record] {
    SimulateRemoval(record);
    m_bReleasing = false;
  });
  return true;
}

std::string CZynBoardApp::StatusText(const std::string& item) {
  if (item == "status") return status::Format(GatherStatus());
  if (item == "boards") return usage::BoardList();
  return std::string();
}

StatusFacts CZynBoardApp::GatherStatus() {
  StatusFacts f;
  f.version = usage::Version();
  f.now = static_cast<long long>(time(nullptr));
  f.pointerOutput = pointeroutput::Name();
  std::shared_ptr<IWorkThread> work = WorkThread();
  CConfigXML cfg;
  const bool config = cfg.Open(paths::ConfigFile());
  if (work && m_bWorking) {
    f.board = true;
    f.vendorId = work->DeviceVendorId();
    f.productId = work->DeviceProductId();
    f.kind = work->DeviceKind();
    f.styleCode = m_nWorkStyle;
    f.section = work->StyleName();
    f.path = work->DevicePath();
    if (config) {
      const char* section = f.section.c_str();
      cfg.GetInt(section, "coordinate", "dotNum", f.calibrationPoints, 0);
      cfg.GetInt(section, "coordinate", CConversionBase::kStyleAttribute, f.calibrationStyle, -1);
      std::string saved;
      if (cfg.GetString(section, "coordinate", "saved", saved) && !saved.empty())
        f.calibrationSaved = std::atoll(saved.c_str());
    }
  }
  if (config) f.monitorName = monitors::ReadChoice(cfg).name;
  const monitors::Rect area = monitorarea::Current();
  f.areaX = area.x;
  f.areaY = area.y;
  f.areaWidth = area.width;
  f.areaHeight = area.height;
  f.linkOpen = Link() != nullptr;
  f.whiteboardStarted = g_bWhiteboardStarted;
  f.inBoardFrame = g_bInBoardFrame;
  {
    std::lock_guard<std::mutex> lock(m_Members);
    f.dualConnected = m_pDualSock != nullptr;
  }
  return f;
}

void CZynBoardApp::SimulateRemoval(const DeviceRecord& record) {
  if (m_pNotify) m_pNotify->OnDeviceRemoved(record);
}

void CZynBoardApp::RescanCameras() {
  if (m_pNotify) m_pNotify->RescanCameras();
}

bool CZynBoardApp::IsWorking() { return m_bWorking; }

int CZynBoardApp::WorkStyleCode() { return m_bWorking ? m_nWorkStyle.load() : -1; }

std::string CZynBoardApp::WorkStyleName() {
  auto work = WorkThread();
  return work ? work->StyleName() : std::string();
}

bool CZynBoardApp::WorkCommand(int number, int value) {
  auto work = WorkThread();
  return work ? work->Command(number, value) : false;
}

bool CZynBoardApp::IsTimerRunning(int id) {
  if (id == kWorkTimerId) return m_bWorkTimerArmed;
  if (id == kSideKeyTimerId) return m_bSideKeyTimerArmed;
  return false;
}

void CZynBoardApp::StopTimer(int id) {
  std::atomic<bool>* armed = id == kWorkTimerId      ? &m_bWorkTimerArmed
                             : id == kSideKeyTimerId ? &m_bSideKeyTimerArmed
                                                     : nullptr;
  if (!armed) return;
  // Clearing the flag is what cancels: an expiry that finds it clear does nothing.
  *armed = false;
  wxTimer* timer = id == kWorkTimerId ? &m_WorkTimer : &m_SideKeyTimer;
  if (wxIsMainThread())
    timer->Stop();
  else
    CallAfter([timer, armed] {
      if (!*armed) timer->Stop();
    });
}

void CZynBoardApp::OnDisplayChanged(wxDisplayChangedEvent&) {}

void CZynBoardApp::OnStartWhiteboard(wxCommandEvent&) {
  std::string run = paths::WhiteboardRun();
  if (wxFileExists(wxString::FromUTF8(run.c_str()))) Launch(run);
}

void CZynBoardApp::OnRunOrient(wxCommandEvent&) { RunInstallProgram("Orient_Run"); }

void CZynBoardApp::OnRunNotTouch(wxCommandEvent&) { RunInstallProgram("NotTouch_Run"); }

void CZynBoardApp::OnStartWorkTimer(wxCommandEvent&) {
  m_bWorkTimerArmed = true;
  m_WorkTimer.StartOnce(100);
}

void CZynBoardApp::OnStartSideKeyTimer(wxCommandEvent&) {
  m_bSideKeyTimerArmed = true;
  m_SideKeyTimer.StartOnce(500);
}

void CZynBoardApp::OnWorkTimer(wxTimerEvent&) {
  if (!m_bWorkTimerArmed.exchange(false)) return;
  if (auto work = WorkThread()) work->OnWorkTimer();
}

void CZynBoardApp::OnSideKeyTimer(wxTimerEvent&) {
  if (!m_bSideKeyTimerArmed.exchange(false)) return;
  if (auto work = WorkThread()) work->RunSideKeyPending();
}
