// The back ends both front ends of the debugger start on: the simulator, or
// the hardware back end over the interface library the settings name, and
// the external-program interface ZPI_VERSION asks for. One home, so the
// windowed and the console debugger start the same way.
#pragma once

#include <memory>

class CExtIf;
class IoHost;
class ITargetIo;

namespace debugger_front {

// Null when the back end cannot be made.
std::unique_ptr<ITargetIo> MakeTarget(bool emulation, IoHost& host);
std::unique_ptr<CExtIf> MakeExternalInterface(int version);

}  // namespace debugger_front
