// Follows the toolkit's monitor list (GDK) for the board's area and the extent of the uinput
// pointer: where there is no RandR (a Wayland session). Lists at start and again whenever GDK
// reports a change; no polling. Main thread only.
#pragma once

class CToolkitMonitorWatch {
 public:
  CToolkitMonitorWatch() = default;
  ~CToolkitMonitorWatch();
  CToolkitMonitorWatch(const CToolkitMonitorWatch&) = delete;
  CToolkitMonitorWatch& operator=(const CToolkitMonitorWatch&) = delete;

  // False when the toolkit has no display or lists no monitor.
  bool Start();
  void Stop();
  void Relist();

 private:
  static void OnChanged(void* self);
  unsigned long m_nWatch = 0;
};
