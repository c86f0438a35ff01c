# wxWidgets through wx-config, as imported targets:
#   wx::base  - console code (base, net), no GUI headers
#   wx::gui   - GUI programs (core, adv, base, net)
find_program(WX_CONFIG wx-config REQUIRED)
function(_wx_target name libs)
  execute_process(COMMAND ${WX_CONFIG} --cxxflags OUTPUT_VARIABLE _cflags OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${WX_CONFIG} --libs ${libs} OUTPUT_VARIABLE _libs OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(_cflags UNIX_COMMAND "${_cflags}")
  separate_arguments(_libs UNIX_COMMAND "${_libs}")
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(_incs "")
  set(_defs "")
  set(_opts "")
  foreach(f IN LISTS _cflags)
    if(f MATCHES "^-I(.*)")
      list(APPEND _incs "${CMAKE_MATCH_1}")
    elseif(f MATCHES "^-D(.*)")
      list(APPEND _defs "${CMAKE_MATCH_1}")
    else()
      list(APPEND _opts "${f}")
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_incs}"
    INTERFACE_INCLUDE_DIRECTORIES "${_incs}"
    INTERFACE_COMPILE_DEFINITIONS "${_defs}"
    INTERFACE_COMPILE_OPTIONS "${_opts}"
    INTERFACE_LINK_LIBRARIES "${_libs}")
endfunction()
_wx_target(wx_base_imported "base,net")
set_property(TARGET wx_base_imported APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS wxUSE_GUI=0)
_wx_target(wx_gui_imported "net,adv,core,base")
add_library(wx::base ALIAS wx_base_imported)
add_library(wx::gui ALIAS wx_gui_imported)
