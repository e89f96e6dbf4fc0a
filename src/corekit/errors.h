#pragma once
// The failure kinds under the shell's own names; they live below the system layer so
// that it can raise them too.
#include "failures/failures.h"

namespace corekit {
using failures::CommandError;
using failures::Error;
using failures::ErrorKind;
using failures::ExitRequest;
using failures::IOError;
using failures::KeyboardInterrupt;
using failures::LookupError;
using failures::passesThrough;
using failures::SyntaxError;
using failures::UnsupportedError;
using failures::ValueError;
}  // namespace corekit
