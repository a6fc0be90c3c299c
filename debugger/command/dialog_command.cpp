/*
 * Builds a command record in a fixed order, macro expansion, echo with prefix removal, then
 * tokens, and later names the token an error is about.
 */
#include "debugger/command/dialog_command.h"

#include "debugger/command/command_environment.h"
#include "debugger/command/console.h"
#include "debugger/command/string_table.h"
#include "debugger/command/tokenizer.h"
#include "platform/codepage.h"

CDialogCommand::CDialogCommand(std::string_view text, int echo) : m_strRawText(text) {
  int code_page = platform::AnsiCodePage();
  m_strText = ExpandCommandMacros(m_strRawText, code_page);
  CConsole& console = TheConsole();
  if (echo && !console.m_bCapture) {
    if (m_strText.empty()) {
      console.Write("\n");
    } else if (char first = m_strText[0]; first == '@' || first == '+' || first == '_') {
      // Prefixed lines are echoed only while g_bShowEcho is 1, and without their prefix.
      m_strText.erase(0, 1);
      if (g_bShowEcho == 1) console.Write(m_strText + "\n");
    } else {
      console.Write(m_strText + "\n");
    }
  }
  // Cut last, so "+LOAD x" is tokenized as "LOAD x"; with echo 0 or in capture mode the "+" is
  // still there.
  m_astrTokens = TokenizeCommandText(m_strText, code_page);
}

CDialogCommand::~CDialogCommand() = default;

void CDialogCommand::SetParamError(int index) {
  // With two tokens, index 2 or a negative index such as Match's -1 reports "<EOL>".
  if (index < 0 || index >= TokenCount()) {
    m_nErrorCode = kStrMissingParameter;
    m_strErrorParam = "<EOL>";
  } else {
    m_nErrorCode = kStrInvalidParameter;
    m_strErrorParam = m_astrTokens[static_cast<size_t>(index)];
  }
}
