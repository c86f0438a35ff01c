#include "ConversionBase.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "Log.h"
#include "MonitorArea.h"
#include "ScreenSize.h"

CConversionBase::CConversionBase(const std::string& styleName, const std::string& keyName,
                                 const std::string& configPath)
    : m_StyleName(styleName),
      m_KeyName(keyName),
      m_ConfigPath(configPath),
      m_RawRange(rawrange::ForStyle(styleName)),
      m_ProtocolRange(m_RawRange),
      m_bRangeFixed(rawrange::FixedForStyle(styleName)) {}

void CConversionBase::SetBoard(int styleCode, const RawRange& protocolRange, bool rangeFixed) {
  m_StyleCode = styleCode;
  m_ProtocolRange = protocolRange;
  m_bRangeFixed = rangeFixed;
}

CConversionBase::~CConversionBase() = default;

void CConversionBase::Initialize() {
  ReadMonitorChoice();
  // Targets are laid out over the area the board is mapped onto: one monitor, or the screen.
  const monitorarea::Rect area = monitorarea::Current();
  if (!area.Empty()) {
    SetScreenSize(area.width, area.height);
  } else {
    ScreenSize size = screen::QuerySize();
    SetScreenSize(size.width, size.height);
  }
  Update();
}

void CConversionBase::ReadMonitorChoice() {
  CConfigXML config;
  if (!config.Open(m_ConfigPath.c_str())) return;
  const monitors::Choice choice = monitors::ReadChoice(config);
  config.Close();
  monitorarea::SetChoice(choice);
}

void CConversionBase::SetScreenSize(int width, int height) {
  m_ScreenWidth = width > 0 ? width : 0;
  m_ScreenHeight = height > 0 ? height : 0;
}

void CConversionBase::Update() {
  LoadPoints();
  ReadPosition();
}

bool CConversionBase::ConvertChecked(double x, double y, ScreenPoint& out) const {
  out = Convert(x, y);
  return true;
}

void CConversionBase::LoadPoints() {
  CConfigXML config;
  if (!config.Open(m_ConfigPath.c_str())) return;
  zlog::Out("%s\n", m_StyleName.c_str());
  const char* section = m_StyleName.c_str();
  const char* key = m_KeyName.c_str();
  int count = m_DotNum;
  if (!config.GetInt(section, key, "dotNum", count, 0)) {
    m_DotNum = 0;  // no calibration record: the points are left as they were
    m_RecordStyle = -1;
    return;
  }
  // Older records name no style: -1 (a missing or unreadable attribute leaves it).
  m_RecordStyle = -1;
  config.GetInt(section, key, kStyleAttribute, m_RecordStyle, -1);
  if (count < 0 || count > kMaxPoints) {
    zlog::Error("%s: calibration with dotNum %d refused, keeping %d points", section, count,
                m_DotNum);
    return;
  }
  m_DotNum = count;
  config.GetRealPairs(section, key, "dot", count, m_BoardPoints);
  for (int i = count; i < kMaxPoints; ++i) m_BoardPoints[i] = RealPair();
}

void CConversionBase::ReadPosition() {
  rawrange::GridOf(m_DotNum, m_Cols, m_Rows);
  const double w = m_ScreenWidth;
  const double h = m_ScreenHeight;
  zlog::Trace("CConversion", "In ReadPosition: m_DotNum = %d", m_DotNum);
  for (int i = 0; i < m_Cols; ++i) {
    for (int j = 0; j < m_Rows; ++j) {
      RealPair& target = m_ScreenPoints[i * m_Rows + j];
      target.x = std::trunc(w * 0.92 / (m_Cols - 1) * i + w * 0.04);
      target.y = std::trunc(h * 0.92 / (m_Rows - 1) * j + h * 0.04);
      zlog::Trace("CConversion", "(%g,%g)", target.x, target.y);
    }
  }
  m_bCalibrated = rawrange::IsGridCount(m_DotNum);
  if (m_DotNum != 0 && !m_bCalibrated) {
    zlog::Message("%s: %d calibration points form no grid; using the board's raw range",
                  m_StyleName.c_str(), m_DotNum);
  }
  if (m_bCalibrated && !RecordBelongsHere()) m_bCalibrated = false;
  m_Fit = m_bCalibrated ? cellgeom::FitAffine(m_BoardPoints, m_ScreenPoints, m_DotNum)
                        : cellgeom::Affine();
}

bool CConversionBase::RecordBelongsHere() {
  // Boards of different styles share a section (ET's 12 bits beside ETPD's 14): a record is
  // thrown away only when it provably belongs to another board, never on a guessed range.
  if (m_bDefaultPoints) return true;
  char decision[200];
  bool used = true;
  if (m_RecordStyle >= 0 && m_StyleCode >= 0 && m_RecordStyle != m_StyleCode) {
    used = false;
    snprintf(decision, sizeof decision, "calibration made by style %d, this board is style %d: not used",
             m_RecordStyle, m_StyleCode);
  } else if (m_RecordStyle < 0 && m_bRangeFixed && !PointsWithinFixedRange()) {
    used = false;
    snprintf(decision, sizeof decision,
             "calibration names no style and lies outside this board's range %g..%g x %g..%g: not used",
             m_ProtocolRange.xMin, m_ProtocolRange.xMax, m_ProtocolRange.yMin, m_ProtocolRange.yMax);
  } else if (m_RecordStyle < 0) {
    snprintf(decision, sizeof decision, "calibration names no style; used");
  } else {
    snprintf(decision, sizeof decision, "calibration made by style %d; used", m_RecordStyle);
  }
  // Once per decision and section, not at every reload of the same record.
  static std::mutex logged;
  static std::map<std::string, std::string> last;
  std::lock_guard<std::mutex> lock(logged);
  std::string& before = last[m_StyleName];
  if (before != decision) {
    before = decision;
    if (used)
      zlog::Message("%s: %s", m_StyleName.c_str(), decision);
    else
      zlog::Message("%s: %s, using the board's raw range", m_StyleName.c_str(), decision);
  }
  return used;
}

bool CConversionBase::PointsWithinFixedRange() const {
  const double spanX = m_ProtocolRange.xMax - m_ProtocolRange.xMin;
  const double spanY = m_ProtocolRange.yMax - m_ProtocolRange.yMin;
  if (spanX <= 0 || spanY <= 0) return true;  // a style whose range is not known
  // A calibration averages reports, so its points lie inside; the margin only spares rounding.
  const double mx = spanX * kRangeMargin;
  const double my = spanY * kRangeMargin;
  for (int i = 0; i < m_DotNum && i < kMaxPoints; ++i) {
    const RealPair& p = m_BoardPoints[i];
    if (!(p.x >= m_ProtocolRange.xMin - mx && p.x <= m_ProtocolRange.xMax + mx &&
          p.y >= m_ProtocolRange.yMin - my && p.y <= m_ProtocolRange.yMax + my))
      return false;
  }
  return true;
}

cellgeom::Cell CConversionBase::CellAt(int k) const {
  auto corner = [this](int i) {
    return cellgeom::Corner{m_BoardPoints[i].x, m_BoardPoints[i].y, m_ScreenPoints[i].x,
                            m_ScreenPoints[i].y};
  };
  return cellgeom::Cell{corner(k), corner(k + 1), corner(k + m_Rows), corner(k + m_Rows + 1)};
}

void CConversionBase::MapRawRange(double x, double y, double& sx, double& sy) const {
  double spanX = m_RawRange.xMax - m_RawRange.xMin;
  double spanY = m_RawRange.yMax - m_RawRange.yMin;
  double lastX = m_ScreenWidth > 0 ? m_ScreenWidth - 1 : 0;
  double lastY = m_ScreenHeight > 0 ? m_ScreenHeight - 1 : 0;
  sx = spanX != 0 ? (x - m_RawRange.xMin) / spanX * lastX : 0;
  sy = spanY != 0 ? (y - m_RawRange.yMin) / spanY * lastY : 0;
}

void CConversionBase::MapFallback(double x, double y, double& sx, double& sy) const {
  if (m_Fit.valid) {
    sx = m_Fit.ax * x + m_Fit.bx * y + m_Fit.cx;
    sy = m_Fit.ay * x + m_Fit.by * y + m_Fit.cy;
  } else {
    MapRawRange(x, y, sx, sy);
  }
}

ScreenPoint CConversionBase::ToPixels(double sx, double sy) const {
  // Extrapolation may leave the screen, but never by more than its size: a wild pointer position
  // helps nobody, and the integers must not overflow.
  double w = m_ScreenWidth;
  double h = m_ScreenHeight;
  double ox = 0, oy = 0;
  // The layout is in the area's size at initialisation; the area may have moved or changed size
  // since (a monitor moved): the same fraction of the area, wherever it is now.
  const monitorarea::Rect area = monitorarea::Current();
  if (!area.Empty() && w > 0 && h > 0) {
    sx = sx * area.width / w;
    sy = sy * area.height / h;
    w = area.width;
    h = area.height;
    ox = area.x;
    oy = area.y;
  }
  ScreenPoint p;
  p.x = cellgeom::RoundPixel(ox + cellgeom::Clamp(sx, -w, 2 * w));
  p.y = cellgeom::RoundPixel(oy + cellgeom::Clamp(sy, -h, 2 * h));
  return p;
}
