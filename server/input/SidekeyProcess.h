// Side keys, soft keys and pen barrel buttons turned into actions for the whiteboard application.
//
// Each work thread owns one CSidekeyProcess. A press runs through a 500 ms pending stage (the
// application's side-key timer) that tells a single press from a double press of the same key;
// then a four-character code goes to the whiteboard application, a program is started, or the
// back barrel button right-clicks.
//
// Threads: HitTest, FireKey and RunAction run on the work thread; the application runs
// RunPending when its side-key timer expires (and ReloadEnable) on the main thread. The pending stage, the pen and the barrel
// codes are guarded by one mutex that is held while the application is called, so the
// application must not call RunPending while holding a lock that its IsTimerRunning,
// StopTimer, PostAction or SendToWhiteboard need.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

class CConfigXML;

class CSidekeyProcess {
 public:
  enum { kKeyCount = 28, kActionCount = 14 };

  CSidekeyProcess(bool hardwareKeys, const std::string& styleName);
  virtual ~CSidekeyProcess();
  CSidekeyProcess(const CSidekeyProcess&) = delete;
  CSidekeyProcess& operator=(const CSidekeyProcess&) = delete;

  // Where Reload and ReloadEnable read; "Config/config.xml" of the working directory by default.
  void SetConfigPath(const std::string& path);

  // All soft-key settings of the style's section; ReloadEnable only Flag/Enable_Soft_Sidekey.
  void Reload();
  void ReloadEnable();
  // Size from the learned key spacings (IRX, PSD, LT); writes "......SIDEKEY_POINT_SIZE=%d".
  void DeriveKeySize();

  // Index 0..27 of the first soft key whose open square zone holds the raw point, or -1.
  int HitTest(int x, int y) const;

  // Soft key `index` pressed by pen 1 or 2: runs action index mod 14.
  void FireKey(int index, int pen);
  // A named action ("anew" ... "board", "front", "back"); see the .cpp for the pending stage.
  void RunAction(const std::string& name);
  // The side-key timer expired: runs the pending action unless a later press already ran or
  // dropped it. The pending text stays set.
  void RunPending();
  // Sends up to 4 characters of `code`, with the pen-2 prefix for pen tools unless `raw`.
  void SendAction(const std::string& code, bool raw);

  // Barrel-button codes, set by the pen styles from the pen-tray settings.
  void SetFrontCode(const std::string& code);
  void SetBackCode(const std::string& code);
  std::string FrontCode() const;
  std::string BackCode() const;

  // How the back button right-clicks: the owning work thread clicks at its last screen point.
  void SetRightClick(std::function<void()> click);

  // State, for the owner's traces and for tests.
  bool IsSoftKeyEnabled() const { return m_bSoftKeyEnabled.load(); }
  int KeySize() const;
  void KeyPosition(int index, double& x, double& y) const;
  std::string PendingAction() const;
  int Pen() const;
  static const char* ActionName(int number);

 private:
  struct KeyPos {
    double x = 0;
    double y = 0;
  };

  void RunPendingLocked();
  void SendActionLocked(const std::string& code, bool raw, int pen);
  void SendRaw(const char* text, int length);
  void RunActionLocked(const std::string& name);
  void StartPending(const std::string& name);
  void SecondPress(const std::string& name);
  void DropPending();
  void DeriveKeySizeLocked();
  bool ReadEnable(const CConfigXML& config) const;

  const std::string m_StyleName;
  const bool m_bHardwareKeys;
  std::string m_ConfigPath;

  // Geometry: written by Reload/DeriveKeySize, read by HitTest.
  mutable std::mutex m_KeyLock;
  KeyPos m_KeyPos[kKeyCount];
  int m_nKeySize = 0;
  std::atomic<bool> m_bSoftKeyEnabled{false};

  // Pending stage, pen and barrel codes.
  mutable std::mutex m_Lock;
  std::string m_Pending;
  bool m_bArmed = false;  // m_Pending waits for the timer and has not run yet
  int m_nPendingPen = 0;  // the pen of the press that made the action pending
  int m_nPen = 0;         // the pen of the last fired soft key
  std::string m_FrontCode = "elfc";
  std::string m_BackCode = "elbc";
  std::function<void()> m_RightClick;
};
