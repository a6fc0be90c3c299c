// The ids of the menu commands that more than one table names: the front
// ends' menus, accelerators and tool bars, the command texts and enable
// rules of the application object, and the panes that check their items.
// Each is named here once and used by its name.
#pragma once

enum MenuCommandId : int {
  kIdCancelOperation = 31000,  // "@CANCEL"; Escape
  kIdCloseWindow = 31014,      // "@window close"
  kIdGoProgram = 31150,        // "+G NOMSG"
  kIdEditCut = 41084,          // "@cut"
  kIdEditCopy = 41085,         // "@copy"
  kIdEditPaste = 41086,        // "@paste"
  // The RAM window's access-flag modes: "@RAM READ", WRITE, READWRITE, NOT
  // and OFF.
  kIdRamAccessRead = 42490,
  kIdRamAccessWrite = 42491,
  kIdRamAccessReadWrite = 42492,
  kIdRamAccessNot = 42493,
  kIdRamAccessOff = 42494,
};
