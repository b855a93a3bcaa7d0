#pragma once
// A front end is the machine's host (platform/pc/host.h): the headless
// recorder, the terminal, the window and the web page each implement it.
#include "platform/pc/host.h"

namespace platform {

using FrontEnd = Host;

}  // namespace platform
