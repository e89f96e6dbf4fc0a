#!/bin/bash
# Runs a Windows program through Wine in the checkout's private prefix, without Wine's
# debug output. Used by CTest as the emulator of the Windows build.
source "$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh" || exit 1
# Wine boots its services for several seconds whenever its server starts; a server that
# stays a minute after its last program makes the next start quick. (No-op when running.)
wineserver -p60 </dev/null >/dev/null 2>&1
exec wine "$@"
