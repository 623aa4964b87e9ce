// libwayland-client writes its complaints straight to standard error: where
// there is no Wayland session, SDL's probe for one makes it print "error:
// XDG_RUNTIME_DIR is invalid or not set in the environment." on every run,
// which is not an error of ours. RouteWaylandLog hands the library's messages
// to our log at debug level instead (shown with SHOWRUNNER_LOG=debug).
#pragma once

namespace Os {

// Loads the library when it is present (SDL loads the same one later) and
// installs the forwarding handler; does nothing without the library. Call
// before the first window; later calls do nothing.
void RouteWaylandLog();

} // namespace Os
