// The daemon's one road to its log: every line goes through DAEMON_LOG into
// the daemon's own form of the log writer, at level 0 (debug), with the
// source file, line and operation of the call.
#pragma once

#include "fernlink/log_args.h"
#include "platform/logwriter/program_forms.h"

#define DAEMON_LOG(...) ::utilitydaemon::iLog_tell(0, __FILE__, __LINE__, ILOG_FUNCTION, __VA_ARGS__)
