// Single-pen boards of style 0: 12-bit coordinates and their own status codes; everything else
// is the ETPD behaviour.
#pragma once

#include "ZynBoardWorkETPD.h"

class CZynBoardWorkET : public CZynBoardWorkETPD {
 public:
  explicit CZynBoardWorkET(WorkEnvironment env = WorkEnvironment());
  ~CZynBoardWorkET() override;

 protected:
  int GetDataType() override;
  bool ParseData() override;
};
