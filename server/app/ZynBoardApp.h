// board-server's application object: owns the control channel, the device monitor, the running
// board's work thread, the local link and the second-user connection, and runs the main loop.
#pragma once

#include <wx/app.h>
#include <wx/snglinst.h>
#include <wx/timer.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "BoardApp.h"
#include "WorkThread.h"

class CMonitorWatch;
class CWakeSignal;
class CToolkitMonitorWatch;

class wxLocale;
class CZynBoardDriverIPC;
class CZynBoardNotifyLinux;
class CZynBoardIPCSock;
class CZynBoardDualSock;

class CZynBoardApp : public wxApp, public IBoardApp {
 public:
  CZynBoardApp();
  ~CZynBoardApp() override;

  bool OnInit() override;
  int OnExit() override;

  // IBoardApp
  bool CreateWorkThread(int style, CDeviceBase* device) override;
  bool DestoryWorkThread(const DeviceRecord& record) override;
  void PostAction(int kind) override;
  void NotifyClient(const std::string& text) override;
  void SendToWhiteboard(const char* text, int length) override;
  void UpdateLinkState(bool present) override;
  void ReloadCalibration() override;
  bool ConnectDual(int port) override;
  void DisconnectDual() override;
  void SendDualPoint(int code, int x, int y) override;
  void SimulateRemoval(const DeviceRecord& record) override;
  void RescanCameras() override;
  bool IsWorking() override;
  int WorkStyleCode() override;
  std::string WorkStyleName() override;
  bool WorkCommand(int number, int value) override;
  bool IsTimerRunning(int id) override;
  void StopTimer(int id) override;

  bool InitLocale(int language);

  // A camera viewer wants the camera: a camera board is released as if unplugged (and found
  // again when the viewer goes); any other board keeps working. True when a board was released.
  // The release runs on a thread of its own (it waits for the work thread to end and for the
  // device monitor), so the main loop goes on meanwhile; one release at a time.
  bool ReleaseCameraBoard();

  // The read-only control topic's answers: "status" (status::Format), "boards" (--list-boards).
  std::string StatusText(const std::string& item);

  // Tests install a work thread without a board.
  void SetWorkThreadForTest(std::shared_ptr<IWorkThread> work) {
    std::lock_guard<std::mutex> lock(m_Members);
    m_pWorkThread = std::move(work);
  }

 private:
  bool InitLog();
  void StartMonitorWatch();
  bool StartIPCServer();
  bool StartDeviceMonitor();
  bool StartLink();
  void StopLink();

  std::shared_ptr<IWorkThread> WorkThread();
  struct StatusFacts GatherStatus();
  std::shared_ptr<CZynBoardIPCSock> Link();

  void OnDisplayChanged(wxDisplayChangedEvent& event);
  void OnStartWhiteboard(wxCommandEvent& event);
  void OnRunOrient(wxCommandEvent& event);
  void OnRunNotTouch(wxCommandEvent& event);
  void OnStartWorkTimer(wxCommandEvent& event);
  void OnStartSideKeyTimer(wxCommandEvent& event);
  void OnWorkTimer(wxTimerEvent& event);
  void OnSideKeyTimer(wxTimerEvent& event);

  wxTimer m_WorkTimer;
  wxTimer m_SideKeyTimer;
  // Armed flags: the work thread may ask and cancel without touching the toolkit's timers.
  std::atomic<bool> m_bWorkTimerArmed{false};
  std::atomic<bool> m_bSideKeyTimerArmed{false};

  std::unique_ptr<CZynBoardDriverIPC> m_pIPCServer;
  std::unique_ptr<CZynBoardNotifyLinux> m_pNotify;
  std::unique_ptr<CMonitorWatch> m_pMonitorWatch;
  std::unique_ptr<CToolkitMonitorWatch> m_pToolkitMonitors;

  // Guards the three pointers below; held only to copy or swap them, never across a call.
  std::mutex m_Members;
  std::shared_ptr<IWorkThread> m_pWorkThread;
  std::shared_ptr<CZynBoardIPCSock> m_pIPCSock;
  std::shared_ptr<CZynBoardDualSock> m_pDualSock;
  std::atomic<bool> m_bWorking{false};
  // The work thread's board reports (UpdateLinkState): false while it is silent past the loss.
  std::atomic<bool> m_bBoardPresent{false};
  std::atomic<int> m_nWorkStyle{-1};

  // Waits for datagrams of the local link and hands them to the main thread.
  std::thread m_LinkWatcher;
  std::shared_ptr<CWakeSignal> m_pLinkStop;
  // The link watcher's wait when no eventfd could be made.
  static constexpr int kLinkFallbackWaitMs = 100;
  // Follows the monitor layout while a board works, and stops following when none does. Main
  // thread.
  void FollowMonitors();
  void WatchLink(std::weak_ptr<CZynBoardIPCSock> weak, int fd, std::shared_ptr<CWakeSignal> stop);

  std::thread m_ReleaseThread;
  std::atomic<bool> m_bReleasing{false};

  std::unique_ptr<wxLocale> m_pLocale;
  wxSingleInstanceChecker m_Checker;

  wxDECLARE_EVENT_TABLE();
};

wxDECLARE_APP(CZynBoardApp);
