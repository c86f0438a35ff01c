// A message box that closes itself: for a daemon, whose session may have nobody at the screen, a
// box that waits for a click would keep the process forever.
#pragma once

#include <wx/string.h>

class CTimedMessageBox {
 public:
  // Shows text with the caption and an OK button, centred, until OK or until timeoutMs passed.
  // The toolkit's generic box, as the GTK one drops the caption "Message" from its title.
  static void Show(const wxString& text, const wxString& caption, int timeoutMs);
};
