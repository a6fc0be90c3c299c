// Event and query codes of the "ZemDebuggerNotifyMessage" broadcast (the
// message's wParam). Posted codes reach the views later, in order; sent codes
// (the queries among them) are answered before the broadcast returns.
#pragma once

enum NotifyCode : int {
  ZN_PROGRAM_LOADED = 0x3000,  // lParam: comparison code 1-4, 0 after LOAD NOMSG
  ZN_MEMORY_RELOADED = 0x3010,
  ZN_CODE_LIST_CHANGED = 0x3020,
  ZN_TARGET_STATE = 0x5000,
  ZN_STOPPED = 0x5010,  // lParam: PC
  ZN_RUNNING = 0x5020,
  ZN_RESET = 0x5030,
  ZN_SHOW_ADDRESS = 0x5040,      // lParam: address
  ZN_GOTO_CODE = 0x5050,         // lParam: address
  ZN_GOTO_CODE_DIRECT = 0x5051,  // to a window's own code pane only
  ZN_TRACE_SYNC = 0x5052,        // lParam: trace record
  ZN_HBP_WINDOW = 0x5060,
  ZN_SBP_CHANGED = 0x5061,
  ZN_HBP_CHANGED = 0x5062,
  ZN_TRACE_CHANGED = 0x5080,
  ZN_TRACE_STARTED = 0x5082,
  ZN_RAM_REFRESH = 0x5100,
  ZN_ROM_REFRESH = 0x5101,
  ZN_REGISTERS_CHANGED = 0x5200,
  ZN_MEMORY_CHANGED = 0x5210,
  ZN_SHOW_IN_CODE = 0x5300,  // lParam: frame
  // Queries: lParam is a text holding a preset that an answering pane
  // overwrites; the `$` macros of the command language ask them.
  ZN_QUERY_SOURCE = 0x7010,
  ZN_QUERY_LINE = 0x7020,
  ZN_QUERY_ADDRESS = 0x7030,
  ZN_QUERY_RAM_ADDRESS = 0x7040,
  ZN_QUERY_TRACE_NUMBER = 0x7050,
  ZN_QUERY_PARAMETER1 = 0x7061,
  ZN_QUERY_PARAMETER2 = 0x7062,
  ZN_QUERY_PARAMETER3 = 0x7063,
  ZN_QUERY_TRACE_MASK = 0x7110,
  ZN_QUERY_TRACE_SEARCH = 0x7120,
  ZN_FRAME_CLOSING = 0xE000,
};
