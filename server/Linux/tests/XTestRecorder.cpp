/*
 * Appends to the log it shares with its creator, in call order and without a lock; FakeButton(1,
 * true) followed by Flush() leaves "press 1", "flush".
 */
#include "XTestRecorder.h"

CXTestRecorder::CXTestRecorder(std::shared_ptr<std::vector<std::string>> log) : m_pLog(std::move(log)) {}

void CXTestRecorder::FakeMotion(int x, int y) {
  m_pLog->push_back("motion " + std::to_string(x) + " " + std::to_string(y));
}

void CXTestRecorder::FakeButton(unsigned button, bool press) {
  m_pLog->push_back(std::string(press ? "press " : "release ") + std::to_string(button));
}

void CXTestRecorder::Flush() { m_pLog->push_back("flush"); }
