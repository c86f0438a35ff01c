/*
 * Logs each pointer primitive as text in call order, so tests can compare whole sequences.
 */
#include "MouseCtrlRecorder.h"

CMouseCtrlRecorder::CMouseCtrlRecorder(const std::string& styleName)
    : CMouseCtrlBase(styleName), m_Clock(&m_Calls) {
  // Done in the body, once m_Clock has been constructed.
  SetClock(&m_Clock);
}

void CMouseCtrlRecorder::LeftDown() { m_Calls.push_back("ldown"); }
void CMouseCtrlRecorder::RightDown() { m_Calls.push_back("rdown"); }
void CMouseCtrlRecorder::LeftUp() { m_Calls.push_back("lup"); }
void CMouseCtrlRecorder::RightUp() { m_Calls.push_back("rup"); }
void CMouseCtrlRecorder::MoveTo(int x, int y) {
  m_Calls.push_back("move " + std::to_string(x) + " " + std::to_string(y));
}
