// Push buttons and check boxes of the dialog bars and form windows. They
// change nothing themselves: each holds fixed command lines and hands one to
// the executor when pressed; the windows repaint from the commands' events.
#pragma once

#include <cstdint>
#include <string>

#include "debugger/windows/window_services.h"

namespace dbgwin {

struct ButtonSpec {
  int id;
  int captionString;
  const char* caption;
  const char* command;
};

class CButtonBas {
 public:
  CButtonBas(IWindowApp& app, const ButtonSpec& spec)
      : m_strCommand(spec.command), m_app(app), m_spec(spec) {}
  virtual ~CButtonBas() = default;
  const ButtonSpec& Spec() const { return m_spec; }

  // The left button is released; `pushed` when the pointer is still over the
  // button (its pushed state at that moment).
  void OnLButtonUp(bool pushed);
  void OnKeyUp(bool space);

  std::string m_strCommand;

 private:
  IWindowApp& m_app;
  ButtonSpec m_spec;
};

#define QENTRA_BUTTON(Name, ...)                                                   \
  class Name : public CButtonBas {                                                 \
   public:                                                                         \
    static constexpr ButtonSpec kSpec{__VA_ARGS__};                                \
    explicit Name(IWindowApp& app) : CButtonBas(app, kSpec) {}                     \
  };
QENTRA_BUTTON(CButtonOk, 1, 21000, "OK", "@OK")
QENTRA_BUTTON(CButtonCancel, 2, 21001, "CANCEL", "@CANCEL")
QENTRA_BUTTON(CButtonHbp, 2912, 22902, "H/W Trigger", "+hbp")
QENTRA_BUTTON(CButtonSbp, 2910, 22903, "Breakpoint", "+SBP")
QENTRA_BUTTON(CButtonRam, 2412, 22402, "RAM All", "@RAM ALL")
QENTRA_BUTTON(CButtonRom, 2512, 22502, "ROM All", "@ROM ALL")
QENTRA_BUTTON(CButtonWch, 3010, 23000, "New Watchpoint", "@WP")
#undef QENTRA_BUTTON

struct CheckSpec {
  int id;
  int captionString;
  const char* caption;
  const char* commandOff;  // issued while the state is 0
  const char* commandOn;   // issued while it is not 0
};

// How a check box shows its host's state.
struct CheckDisplay {
  bool enabled;
  bool checked;
  bool operator==(const CheckDisplay&) const = default;
};

// A plain check box: a click does not toggle it; it shows a state variable of
// its host, which the host changes when it runs the command and refreshes.
class CCheckBas {
 public:
  static constexpr int kBackgroundBrush = 18;

  CCheckBas(IWindowApp& app, const CheckSpec& spec, const int32_t* state)
      : m_app(app), m_spec(spec), m_pState(state) {}
  virtual ~CCheckBas() = default;
  const CheckSpec& Spec() const { return m_spec; }

  // Below 0 disabled, 0 unchecked, otherwise checked.
  CheckDisplay Display() const;
  void OnLButtonUp();
  void OnKeyUp(bool space);

 private:
  void Issue();

  IWindowApp& m_app;
  CheckSpec m_spec;
  const int32_t* m_pState;
};

#define QENTRA_CHECK(Name, ...)                                                          \
  class Name : public CCheckBas {                                                        \
   public:                                                                               \
    static constexpr CheckSpec kSpec{__VA_ARGS__};                                       \
    Name(IWindowApp& app, const int32_t* state) : CCheckBas(app, kSpec, state) {}        \
  };
QENTRA_CHECK(CButtonCod, 2220, 22200, "Mix ", "@CODE MIX TOGGLE", "@CODE MIX TOGGLE")
QENTRA_CHECK(CCheckAuto, 4111, 24101, "Auto", "@CWP AUTO ON", "@CWP AUTO OFF")
QENTRA_CHECK(CCheckHex, 4112, 24102, "Hex-dec", "@CWP HEX", "@CWP DECIMAL")
QENTRA_CHECK(CCheckStatic, 4110, 24100, "Static", "@CWP STATIC ON", "@CWP STATIC OFF")
#undef QENTRA_CHECK

}  // namespace dbgwin
