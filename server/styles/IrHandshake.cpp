/*
 * Turns each reply of the frame into the next step for the caller and remembers what has been
 * acknowledged, named and sent. The caller does the writing and must report a written
 * acknowledgement with AckWritten, or polling goes on.
 */
#include "IrHandshake.h"

using namespace irreport;

namespace {
constexpr int kEmptyReadsBeforeRepoll = 3;
}

bool CIrHandshake::EmptyRead() {
  // The count runs on past three, so reads 3, 6 and 9 of an unbroken run each restart polling.
  if (++m_nEmpty % kEmptyReadsBeforeRepoll != 0) return false;
  m_bAckSent = false;
  return true;
}

void CIrHandshake::BadRead(bool checked) {
  // Something came back, if garbled: the frame is alive.
  if (checked) m_nEmpty = 0;
}

CIrHandshake::Step CIrHandshake::Reply(const uint8_t* report) {
  m_nEmpty = 0;
  switch (report[2]) {
    case kStatus:
      return Status(report[3]);
    case kReset:
      // Only the acknowledgement is forgotten; the model and parameters are kept.
      m_bAckSent = false;
      return kNothing;
    case kDone:
      return kFinish;
    case kModel:
      return ModelReply(report);
    default:
      return kNothing;
  }
}

CIrHandshake::Step CIrHandshake::Status(uint8_t which) {
  if (which == kStatusAskAck) return m_bAckSent ? kNothing : kWriteAck;
  if (which == kStatusReady) return kFinish;
  return kNothing;
}

CIrHandshake::Step CIrHandshake::ModelReply(const uint8_t* report) {
  if (report[3] == kModelCode) {
    m_nModel = report[4];
    return kNothing;
  }
  // A request for parameters is ignored until a nonzero model code has arrived, as the choice
  // depends on it.
  if (report[3] != kModelAskParams || m_nModel == 0) return kNothing;
  if (!ChooseParams(m_nModel, report[4], report[5], m_bParamsSent, m_Params)) return kNothing;
  // Set after the choice, which is told whether parameters were already sent.
  m_bParamsSent = true;
  return kWriteParams;
}

std::vector<uint8_t> CIrHandshake::Packet() const {
  return CommandPacket(kCmdParams, m_Params.p1, m_Params.p2);
}
