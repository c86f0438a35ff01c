// Board position to screen position through the stored calibration: the calibration data, its
// loading from the configuration file and the layout of the calibration targets on the screen.
//
// Owned and used by one work thread; not locked.
#pragma once

#include <string>

#include "CellGeometry.h"
#include "ConfigXML.h"
#include "InstallPaths.h"
#include "RawRange.h"

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

class CConversionBase {
 public:
  enum { kMaxPoints = 25 };

  CConversionBase(const std::string& styleName, const std::string& keyName,
                  const std::string& configPath = paths::ConfigFile());
  virtual ~CConversionBase();
  CConversionBase(const CConversionBase&) = delete;
  CConversionBase& operator=(const CConversionBase&) = delete;

  // Reads the monitor the board is on ("Global"/"Monitor"), takes the size of that monitor (or
  // of the screen, screen::QuerySize) once, then Update. Converted points follow the monitor
  // when it moves later (monitorarea::Current).
  void Initialize();
  // LoadPoints, then ReadPosition. The screen size stays.
  virtual void Update();
  virtual ScreenPoint Convert(double x, double y) const = 0;
  // Base: Convert into out, true.
  virtual bool ConvertChecked(double x, double y, ScreenPoint& out) const;
  // Reads "dotNum" and dot0... of the style's key element. An unreadable file changes nothing; a
  // missing key element sets the count to 0; a count outside 0..25 is refused with a log line.
  virtual void LoadPoints();
  // Grid, target screen positions and everything derived from the points.
  void ReadPosition();

  // Where the configuration lives ("Config/config.xml" below the working directory by default).
  void SetConfigPath(const std::string& path) { m_ConfigPath = path; }
  // The board's raw range, used while there is no usable calibration. Set from the style name at
  // construction; a style sharing its name with boards of another range, or a catalogue entry
  // that gives the board's own range, may correct it.
  void SetRawRange(const RawRange& range) { m_RawRange = range; }
  // The board this conversion serves: its style code and the range its protocol fixes (when
  // rangeFixed). A calibration record made by another style code is not used; a record that
  // names no style is used unless its points lie outside a fixed range. Without this the style
  // code is unknown (no record is refused for its code) and the range is the section's own.
  void SetBoard(int styleCode, const RawRange& protocolRange, bool rangeFixed);
  // The attribute of the calibration record that names the style code that made it.
  static constexpr const char* kStyleAttribute = "style";
  // For tests and the tools: the screen size without asking the X server.
  void SetScreenSize(int width, int height);

  const std::string& StyleName() const { return m_StyleName; }
  int DotNum() const { return m_DotNum; }
  int Rows() const { return m_Rows; }
  int Cols() const { return m_Cols; }
  int ScreenWidth() const { return m_ScreenWidth; }
  int ScreenHeight() const { return m_ScreenHeight; }
  const RealPair& BoardPoint(int i) const { return m_BoardPoints[Index(i)]; }
  const RealPair& ScreenTarget(int i) const { return m_ScreenPoints[Index(i)]; }
  // True when the stored points form a complete grid made for this board (SetBoard) that
  // Convert interpolates.
  bool IsCalibrated() const { return m_bCalibrated; }
  // The style code the record names, or -1 when it names none.
  int RecordStyle() const { return m_RecordStyle; }

 protected:
  static constexpr double kRangeMargin = 0.05;
  bool PointsWithinFixedRange() const;
  // Whether the loaded record belongs to this board; logs a change of the decision once.
  bool RecordBelongsHere();
  static int Index(int i) { return i < 0 ? 0 : (i >= kMaxPoints ? kMaxPoints - 1 : i); }
  cellgeom::Cell CellAt(int topLeft) const;
  // The raw range stretched over the whole screen.
  void MapRawRange(double x, double y, double& sx, double& sy) const;
  // Where a cell gives no mapping: the affine fit of all points, else the raw range.
  void MapFallback(double x, double y, double& sx, double& sy) const;
  // Rounded, and kept within one screen's size around the screen.
  ScreenPoint ToPixels(double sx, double sy) const;
  void ReadMonitorChoice();

  RealPair m_BoardPoints[kMaxPoints];
  int m_DotNum = 0;
  RealPair m_ScreenPoints[kMaxPoints];
  std::string m_StyleName;
  std::string m_KeyName;
  int m_ScreenWidth = 0;
  int m_ScreenHeight = 0;
  int m_Rows = 0;
  int m_Cols = 0;
  int m_ScanWindow[4] = {0, 0, 0, 0};

  std::string m_ConfigPath;
  RawRange m_RawRange;
  int m_StyleCode = -1;
  RawRange m_ProtocolRange;
  bool m_bRangeFixed = false;
  int m_RecordStyle = -1;
  bool m_bDefaultPoints = false;  // the points are the raw range's, not a stored record
  bool m_bCalibrated = false;
  cellgeom::Affine m_Fit;
};
