#include "TimedMessageBox.h"

#include <wx/msgdlg.h>  // declares the base of the generic box
#include <wx/generic/msgdlgg.h>
#include <wx/timer.h>

void CTimedMessageBox::Show(const wxString& text, const wxString& caption, int timeoutMs) {
  wxGenericMessageDialog box(nullptr, text, caption, wxOK | wxCENTRE);
  // The generic box leaves its title empty when the caption is the toolkit's default "Message".
  box.SetTitle(caption);
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&box](wxTimerEvent&) {
    if (box.IsModal()) box.EndModal(wxID_OK);
  });
  timer.StartOnce(timeoutMs);
  box.Centre();
  box.ShowModal();
  timer.Stop();
}
