#pragma once
// The one place where the program wires its services: every interface that one part of the program
// offers another (platform/service.h) gets its implementation here, from whichever layer provides it.
namespace zr::app {

// Installs every service; the entry routine calls it once at start-up, before the plug-in forms are
// registered, and test binaries that need the program's real wiring call it in their set-up. Calling it
// again replaces each service by a fresh one.
void InstallServices();

} // namespace zr::app
