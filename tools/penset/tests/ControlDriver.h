// Driving a window's controls from a test the way a click does: find a control by id, hand the
// window the command event the control would send.
#pragma once

#include <wx/event.h>
#include <wx/window.h>

template <class T>
T* FindControl(wxWindow* top, int id) {
  return dynamic_cast<T*>(top->FindWindow(id));
}

inline void SendCommand(wxWindow* top, wxEventType type, int id, int value = 0) {
  wxCommandEvent event(type, id);
  event.SetEventObject(top->FindWindow(id));
  event.SetInt(value);
  top->GetEventHandler()->ProcessEvent(event);
}
