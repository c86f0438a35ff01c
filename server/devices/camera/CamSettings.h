// The image processing's settings, "CAMERSET" in the camera style's section of the configuration file.
#pragma once

class CConfigXML;

struct CCamSettings {
  int nBkUpV = 150;     // background margin of a lit pixel (R+G+B)
  int nNewV = 400;      // least brightness of a lit pixel
  int nSqrV = 8;        // joining distance of a lit pixel to a spot's rectangle
  int nSqrLtV = 500;    // larger rectangle areas are large spots
  int nSqrPenVMax = 400;
  int nSqrPenVMin = 3;
  int nSqrPenHWV = 5;   // a touch's width and height differ by less than this
  int nBkUdV = 40;      // frames a large spot may stay before the background is learned again
  int nBkAreaV = 30;    // a large spot stays while its edges move less than this
  int nKeyMax = 38;     // longest pause inside a key blink code, frames
  int nExposure = -7;   // exposure step: absolute exposure 10000 * 2^step
  int nBright = 60;
  int nContrast = 85;
  int nGain = 100;
  int nExpCount = 80;   // spot finding starts after this frame

  // Missing elements and attributes keep the values held (the defaults above).
  void Load(const CConfigXML& cfg);
  // From the install folder's configuration file; the defaults when it cannot be read.
  void LoadFile(const char* path);
};
