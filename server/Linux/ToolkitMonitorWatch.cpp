/*
 * Copies the toolkit's monitor list into monitorarea, once in Start and again through OnChanged
 * and Relist at each reported change.
 */
#include "ToolkitMonitorWatch.h"

#include <vector>

#include "Log.h"
#include "MonitorArea.h"
#include "ToolkitMonitors.h"

CToolkitMonitorWatch::~CToolkitMonitorWatch() { Stop(); }

bool CToolkitMonitorWatch::Start() {
  // Drops an earlier watch, so a repeated Start does not leave two registered.
  Stop();
  std::vector<monitors::Monitor> list;
  monitors::Rect whole;
  if (!monitors::ListToolkit(list, whole)) {
    zlog::Message("monitors: the toolkit lists no monitor; the board is mapped onto the whole screen");
    return false;
  }
  monitorarea::SetMonitors(list, whole);
  for (const monitors::Monitor& m : list)
    zlog::Message("monitors: \"%s\" %dx%d at %d,%d%s", m.name.c_str(), m.rect.width, m.rect.height,
                  m.rect.x, m.rect.y, m.primary ? " (primary)" : "");
  // The toolkit keeps this raw pointer, so the destructor must unwatch before the object goes.
  m_nWatch = monitors::WatchToolkit(&CToolkitMonitorWatch::OnChanged, this);
  return true;
}

void CToolkitMonitorWatch::Stop() {
  monitors::UnwatchToolkit(m_nWatch);
  m_nWatch = 0;
}

void CToolkitMonitorWatch::Relist() {
  std::vector<monitors::Monitor> list;
  monitors::Rect whole;
  // A failed listing keeps the previous monitors in place.
  if (monitors::ListToolkit(list, whole)) monitorarea::SetMonitors(list, whole);
}

void CToolkitMonitorWatch::OnChanged(void* self) { static_cast<CToolkitMonitorWatch*>(self)->Relist(); }
