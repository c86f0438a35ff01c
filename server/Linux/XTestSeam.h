// The X primitives the pointer injection needs, behind one small interface: the real one talks
// XTest to the X server (CXTestDisplay), tests record the calls.
#pragma once

class IXTestSeam {
 public:
  virtual ~IXTestSeam() = default;
  // Absolute motion on the display's default screen.
  virtual void FakeMotion(int x, int y) = 0;
  // Press or release of a pointer button (1 left, 3 right).
  virtual void FakeButton(unsigned button, bool press) = 0;
  // Hands the queued requests to the server without waiting for a reply.
  virtual void Flush() = 0;
};
