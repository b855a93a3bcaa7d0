#pragma once
// The program apply: the start-up of its services and its main block.

namespace shell {

// Starts each service module that has a start-up routine, once, in the
// order they build on each other.  The run time and the console are already
// running (the platform starts them before the program).
void Start_Up_Services();

// The program: the services' start-up, then the main block (cursor hidden,
// intro, cursor shown, the main menu for the rest of the run).
void Apply_Main();

}  // namespace shell
