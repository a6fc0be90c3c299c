/*
 * Keeps one process-wide command environment, built on the first CommandEnv call, and reads run
 * state through it.
 */
#include "debugger/command/command_environment.h"

int g_bShowEcho = 0;

CommandEnvironment& CommandEnv() {
  static CommandEnvironment env;
  return env;
}

RunStateSnapshot ReadTargetRunState() {
  ITargetState* target = CommandEnv().target;
  return target != nullptr ? target->ReadRunState() : RunStateSnapshot{};
}
