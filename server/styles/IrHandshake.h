// The IR frame's side of the start-up conversation, without I/O: the work thread polls the frame,
// feeds each reply here and writes what it is told to. The frame asks to be acknowledged, names
// its model code, asks for its two parameters and says when it is set up.
#pragma once

#include <cstdint>
#include <vector>

#include "IrReport.h"

class CIrHandshake {
 public:
  enum Step {
    kNothing,     // read on
    kWriteAck,    // write the acknowledgement, then AckWritten if it went out whole
    kWriteParams, // write Packet()
    kFinish,      // the frame is set up
  };

  // Whether the frame is polled (0xF0) before the next read: until it is acknowledged.
  bool Polling() const { return !m_bAckSent; }
  void AckWritten() { m_bAckSent = true; }

  // A read that brought nothing. Every third in a row the frame is taken to have forgotten the
  // acknowledgement and is polled again; true then.
  bool EmptyRead();
  // A read of another length, or a report with a wrong check byte.
  void BadRead(bool checked);
  // A whole report with a good check byte.
  Step Reply(const uint8_t* report);

  int Model() const { return m_nModel; }
  bool ParamsSent() const { return m_bParamsSent; }
  // The 0xF5 command for the chosen parameters.
  std::vector<uint8_t> Packet() const;

 private:
  Step Status(uint8_t which);
  Step ModelReply(const uint8_t* report);

  bool m_bAckSent = false;
  int m_nEmpty = 0;
  int m_nModel = 0;
  bool m_bParamsSent = false;
  irreport::Params m_Params;
};
