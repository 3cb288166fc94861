// The helpers every command shares.
#pragma once

#include "plugin/commands/account.h"
#include "plugin/commands/command_flags.h"
#include "plugin/commands/confirmation.h"
#include "plugin/commands/failure.h"
#include "plugin/commands/flags.h"
#include "plugin/commands/output.h"
