/*
 * Turns the result of a control-channel call or a failed save into a translated text, which the
 * caller has to show. ConnectFailureText chooses by the client's last result, so ask it before
 * another request on that client replaces the result.
 */
#include "ControlMessages.h"

#include <cstring>

#include "MyClient.h"
#include "ToolSupport.h"

namespace toolsupport {

wxString NoAnswerText(const MyClient* client) {
  const wxString port = client ? client->Service() : wxString();
  return wxString::Format(TR("白板服务在端口 %s 上没有回应.\n它可能已停止响应, 或者另一个程序占用了这个端口.\n"
                             "请重新启动 board-server (或注销后重新登录), 然后再试一次."),
                          port);
}

wxString ConnectFailureText(const MyClient* client, const wxString& noServerText) {
  if (!client) return noServerText;
  switch (client->LastResult()) {
    case MyConnection::Result::NoAnswer:
    case MyConnection::Result::Lost:
      return NoAnswerText(client);
    case MyConnection::Result::NotBoardServer:
      return wxString::Format(TR("端口 %s 上的程序不是白板服务.\n请关闭那个程序, 或在 Config/config.xml "
                                 "(Global/port) 中设置另一个端口, 然后重新启动 board-server."),
                              client->Service());
    case MyConnection::Result::Refused:
      return TR("白板服务拒绝了这个工具的连接.\n请安装版本一致的驱动程序.");
    // Both leave the switch for the tool's own text. Naming them instead of writing a default lets
    // the compiler warn when a new result is not handled.
    case MyConnection::Result::Ok:
    case MyConnection::Result::NotRunning:
      break;
  }
  return noServerText;
}

wxString SaveFailedText() {
  return TR("设置没有保存: 无法写入 Config/config.xml.\n文件可能是只读的, 或者磁盘已满.\n请检查后再试一次.");
}

wxString PointsNotSavedText(const wxString& what, int error) {
  // The system's wording for the number; on Linux 28 reads "No space left on device".
  const wxString why = error > 0 ? wxString::FromUTF8(strerror(error)) : TR("未知错误");
  return wxString::Format(TR("%s没有保存: %s.\n无法写入 Config/config.xml, 文件可能是只读的, 或者磁盘已满.\n"
                             "原来的设置仍然有效. 请检查后再试一次."),
                          what, why);
}

}  // namespace toolsupport
