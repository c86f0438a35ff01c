/*
 * Decodes a single pen's reports, six coordinate bits per byte (0 to 4095 on each axis), and sorts
 * four status codes into the types that the inherited handlers serve.
 */
#include "ZynBoardWorkET.h"

#include "StyleMakers.h"

namespace {
struct StatusType {
  unsigned char status;
  int type;
};
const StatusType kEtTypes[] = {{0x51, 0}, {0x61, 2}, {0x85, 4}, {0x87, 5}};
}  // namespace

CZynBoardWorkET::CZynBoardWorkET(WorkEnvironment env) : CZynBoardWorkETPD(std::move(env)) {}

CZynBoardWorkET::~CZynBoardWorkET() { StopAndJoin(); }

int CZynBoardWorkET::GetDataType() {
  for (const StatusType& row : kEtTypes)
    if (m_pBuf[2] == row.status) return row.type;
  return 10;
}

bool CZynBoardWorkET::ParseData() {
  // Bytes 0x02 and 0x05 give 2 * 64 + 5 = 133.
  m_RawX = (m_pBuf[3] & 0x3F) * 64 + (m_pBuf[4] & 0x3F);
  m_RawY = (m_pBuf[5] & 0x3F) * 64 + (m_pBuf[6] & 0x3F);
  return true;
}

BOARD_WORK_MAKER(CZynBoardWorkET)
